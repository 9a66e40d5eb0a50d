#pragma once

#include "app/PackageCheck.h"

#include <string>

namespace characters {
class CZipFailure;
}

// What a check says when the package's archive fails `failure`: the finding about `where` (an
// entry's name, or "-" for the package as a whole), its rule and message chosen by the
// failure's kind. A step of its own is named in the message only where no kind says more.
CheckFinding ArchiveFinding(const characters::CZipFailure& failure, std::string where);
