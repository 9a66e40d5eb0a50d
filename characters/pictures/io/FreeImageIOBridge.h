#pragma once

#include "characters/pictures/io/FreeImageIO.h"

#include <FreeImage.h>
#include <exception>

namespace characters {

// The I/O table and handle handed to the codec library in one object: its base is exactly the
// library's FreeImageIO table, and each callback gets the bridge back as its handle and forwards
// to `target`. Exceptions must not unwind through the C library, so a callback that fails keeps
// the exception in `pendingError` and returns the library's failure value instead.
//
// Usage: FreeImage_SaveToHandle(format, bitmap, bridge.Io(), bridge.Handle(), flags); on a
// reported failure raise the caller's own error, on success call RaisePendingError() so that a
// write failure the codec overlooked still reaches the caller.
class CFreeImageIOBridge : public FreeImageIO {
public:
    explicit CFreeImageIOBridge(IFreeImageIO& adapter) noexcept;
    CFreeImageIOBridge(const CFreeImageIOBridge&) = delete;
    CFreeImageIOBridge& operator=(const CFreeImageIOBridge&) = delete;

    FreeImageIO* Io() noexcept { return this; }
    fi_handle Handle() noexcept { return this; }

    // Raises the last failure kept by a callback, unchanged; does nothing when there is none.
    void RaisePendingError() const;

    IFreeImageIO* target;
    std::exception_ptr pendingError;

private:
    static unsigned DLL_CALLCONV ReadProc(void* buffer, unsigned size, unsigned count,
                                          fi_handle handle);
    static unsigned DLL_CALLCONV WriteProc(void* buffer, unsigned size, unsigned count,
                                           fi_handle handle);
    static int DLL_CALLCONV SeekProc(fi_handle handle, long offset, int origin);
    static long DLL_CALLCONV TellProc(fi_handle handle);
};

} // namespace characters
