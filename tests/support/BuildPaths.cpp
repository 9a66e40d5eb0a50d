/*
 * Each function returns a path fixed when this source is compiled, taken from the macros
 * VELMORA_PROGRAM and VELMORA_EXEC_WITHOUT_ARGUMENTS, or from VELMORA_SOURCE joined to a relative
 * path by string-literal concatenation.
 */
#include "support/BuildPaths.h"

namespace build_paths {

const char* Program() {
    return VELMORA_PROGRAM;
}

const char* ExecWithoutArguments() {
    return VELMORA_EXEC_WITHOUT_ARGUMENTS;
}

const char* Examples() {
    return VELMORA_SOURCE "/examples";
}

const char* FuzzData() {
    return VELMORA_SOURCE "/tests/data/fuzz";
}

const char* FormatSamples() {
    return VELMORA_SOURCE "/tests/data/formats";
}

const char* ZipInspectScript() {
    return VELMORA_SOURCE "/tests/characters/zip/zip_inspect.py";
}

const char* ZipEntriesScript() {
    return VELMORA_SOURCE "/tests/support/zip_entries.py";
}

const char* DesktopFolder() {
    return VELMORA_SOURCE "/resources/desktop";
}

const char* GermanTranslation() {
    return VELMORA_SOURCE "/translations/velmora-character-wizard_de.ts";
}

} // namespace build_paths
