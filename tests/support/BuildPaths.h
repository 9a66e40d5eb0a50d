#pragma once

// Where this clone and its build tree keep what the tests run or read. Only BuildPaths.cpp is
// compiled with the paths, so every other test source is the same in any clone and the compiler
// cache serves it to a clone at another path.
namespace build_paths {

const char* Program();              // the built program
const char* ExecWithoutArguments(); // starts a program with no argument at all
const char* Examples();             // examples/
const char* FuzzData();             // tests/data/fuzz
const char* FormatSamples();        // tests/data/formats
const char* ZipInspectScript();     // tests/characters/zip/zip_inspect.py
const char* ZipEntriesScript();     // tests/support/zip_entries.py
const char* DesktopFolder();        // resources/desktop
const char* GermanTranslation();    // translations/velmora-character-wizard_de.ts

} // namespace build_paths
