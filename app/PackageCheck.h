#pragma once

#include <string>
#include <vector>

namespace characters {
class CCancelFlag;
}

// One thing a check found wrong with a package. Scripts match on the rule, so its id never
// changes once given; the message is English, for people.
struct CheckFinding {
    enum class Severity { error, warning };

    std::string rule; // such as "crc-mismatch"
    Severity severity;
    // What it is about, the way a compiler names a line: an entry's name, a description key
    // ("[Poses]walk.png"), a line of the description ("description.txt:7"), or "-" for the
    // package as a whole.
    std::string where;
    std::string message;
};

// Checks the package at `packagePath` as opening it would see it, and further: that the zip
// archive is whole and within a package's limits, that description.txt follows every rule of the
// format, that each picture it names is there and decodes within the limits, that masks fit
// their pictures, and that nothing is held that nobody names or held twice. The package is not
// changed: its entries are unpacked into a private working folder, removed again before the
// check returns. The findings come in the order of the archive and the description.
//
// Throws only where the check itself cannot go on, for no fault of the package: no working
// folder can be made or written, or `cancel` (may be null) is set (CCancelled).
std::vector<CheckFinding> CheckPackage(const std::wstring& packagePath,
                                       const characters::CCancelFlag* cancel = nullptr);

// Whether any finding fails the check: an error, or with `strict` a warning too.
bool FailsCheck(const std::vector<CheckFinding>& findings, bool strict);
