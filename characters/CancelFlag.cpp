#include "characters/CancelFlag.h"

#include "characters/Cancelled.h"

namespace characters {

void CCancelFlag::ThrowIfCancelled() const {
    if (IsCancelled())
        throw CCancelled();
}

} // namespace characters
