/*
 * Lets FreeImage read and write through an IFreeImageIO object by presenting it as FreeImage's
 * table of C callbacks. Each callback recovers the bridge from the handle and forwards the call to
 * target. An exception must not unwind through the C library, so each callback stores it in
 * pendingError and returns a failure value. RaisePendingError rethrows it after FreeImage returns.
 */
#include "FreeImageIOBridge.h"

namespace characters {

namespace {

// Valid only when FreeImage was given this bridge's own address as the handle.
CFreeImageIOBridge& BridgeOf(fi_handle handle) {
    return *static_cast<CFreeImageIOBridge*>(handle);
}

} // namespace

// The four callbacks fill FreeImageIO in its field order: read, write, seek, tell.
CFreeImageIOBridge::CFreeImageIOBridge(IFreeImageIO& adapter) noexcept
    : FreeImageIO{&ReadProc, &WriteProc, &SeekProc, &TellProc}, target(&adapter) {}

// Rethrowing leaves pendingError set, and when several callbacks fail only the last exception
// caught is kept.
void CFreeImageIOBridge::RaisePendingError() const {
    if (pendingError)
        std::rethrow_exception(pendingError);
}

unsigned DLL_CALLCONV CFreeImageIOBridge::ReadProc(void* buffer, unsigned size, unsigned count,
                                                   fi_handle handle) {
    CFreeImageIOBridge& bridge = BridgeOf(handle);
    try {
        return bridge.target->Read(buffer, size, count);
    } catch (...) {
        bridge.pendingError = std::current_exception();
        return 0;
    }
}

unsigned DLL_CALLCONV CFreeImageIOBridge::WriteProc(void* buffer, unsigned size, unsigned count,
                                                    fi_handle handle) {
    CFreeImageIOBridge& bridge = BridgeOf(handle);
    try {
        return bridge.target->Write(buffer, size, count);
    } catch (...) {
        bridge.pendingError = std::current_exception();
        return 0;
    }
}

int DLL_CALLCONV CFreeImageIOBridge::SeekProc(fi_handle handle, long offset, int origin) {
    CFreeImageIOBridge& bridge = BridgeOf(handle);
    try {
        return bridge.target->Seek(offset, origin);
    } catch (...) {
        bridge.pendingError = std::current_exception();
        return -1;
    }
}

long DLL_CALLCONV CFreeImageIOBridge::TellProc(fi_handle handle) {
    CFreeImageIOBridge& bridge = BridgeOf(handle);
    try {
        return bridge.target->Tell();
    } catch (...) {
        bridge.pendingError = std::current_exception();
        return -1;
    }
}

} // namespace characters
