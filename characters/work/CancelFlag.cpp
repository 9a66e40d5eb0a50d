/*
 * Turns a set flag, or one that a flag it follows has set, into a thrown CCancelled; a null flag
 * lets the work go on.
 */
#include "characters/work/CancelFlag.h"

#include "characters/work/Cancelled.h"

namespace characters {

void CCancelFlag::ThrowIfCancelled() const {
    if (IsCancelled())
        throw CCancelled();
}

void ThrowIfCancelled(const CCancelFlag* flag) {
    if (flag != nullptr)
        flag->ThrowIfCancelled();
}

} // namespace characters
