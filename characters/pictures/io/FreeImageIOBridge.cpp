#include "characters/pictures/io/FreeImageIOBridge.h"

namespace characters {

namespace {

// Runs one call on the bridge's target. Exceptions must not unwind through the codec, so a
// failure is kept on the bridge and the codec gets `failure`, its own value for a failed call.
template <typename Result, typename Call>
Result Forward(fi_handle handle, Result failure, Call call) noexcept {
    CFreeImageIOBridge& bridge = *static_cast<CFreeImageIOBridge*>(handle);
    try {
        return call(*bridge.target);
    } catch (...) {
        bridge.pendingError = std::current_exception();
        return failure;
    }
}

} // namespace

CFreeImageIOBridge::CFreeImageIOBridge(IFreeImageIO& adapter) noexcept
    : FreeImageIO{&ReadProc, &WriteProc, &SeekProc, &TellProc}, target(&adapter) {}

void CFreeImageIOBridge::RaisePendingError() const {
    if (pendingError)
        std::rethrow_exception(pendingError);
}

unsigned DLL_CALLCONV CFreeImageIOBridge::ReadProc(void* buffer, unsigned size, unsigned count,
                                                   fi_handle handle) {
    return Forward(handle, 0u, [&](IFreeImageIO& io) { return io.Read(buffer, size, count); });
}

unsigned DLL_CALLCONV CFreeImageIOBridge::WriteProc(void* buffer, unsigned size, unsigned count,
                                                    fi_handle handle) {
    return Forward(handle, 0u, [&](IFreeImageIO& io) { return io.Write(buffer, size, count); });
}

int DLL_CALLCONV CFreeImageIOBridge::SeekProc(fi_handle handle, long offset, int origin) {
    return Forward(handle, -1, [&](IFreeImageIO& io) { return io.Seek(offset, origin); });
}

long DLL_CALLCONV CFreeImageIOBridge::TellProc(fi_handle handle) {
    return Forward(handle, -1L, [](IFreeImageIO& io) { return io.Tell(); });
}

} // namespace characters
