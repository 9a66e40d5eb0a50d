/*
 * Turns a set cancel flag into a thrown CCancelled; the free function treats a null flag as never
 * cancelled.
 */
#include "characters/CancelFlag.h"

#include "characters/Cancelled.h"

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
