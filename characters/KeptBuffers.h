#pragma once

namespace characters {

// Keeps the large buffers of decoding pictures in the process's heap between pictures while it
// lives, for a save's workers. The C library would otherwise map each buffer of a megabyte or
// more afresh and unmap it when freed (the size at which it does so only adapts upwards, and to
// one size at a time), so that every page of every picture's decoded copy, the codec's own
// buffers among them, is faulted in anew: a tenth of the processor time of a save of photos.
// The codec allocates those buffers itself, so they cannot be pooled by hand; the heap's
// thresholds are set instead, once for the process: blocks below 16 MiB come from the heap, and
// free memory is handed back only past 32 MiB at its top. What a save no longer needs is handed
// back when the keeper goes. What the heap keeps in the meantime is memory the pictures took at
// their peak, which the decode budget (CMemoryBudget) bounds.
class CKeptBuffers {
public:
    CKeptBuffers();
    ~CKeptBuffers();
    CKeptBuffers(const CKeptBuffers&) = delete;
    CKeptBuffers& operator=(const CKeptBuffers&) = delete;
};

} // namespace characters
