#pragma once

namespace characters {

// Keeps the large buffers of decoding pictures in the process's heap between pictures while it
// lives, for a save's workers. The C library would otherwise map each buffer of a megabyte or
// more afresh and unmap it when freed (the size at which it does so only adapts upwards, to one
// size at a time, and never past 32 MiB, less than a photo decoded whole), so that every page of
// every picture's decoded copy, the codec's own buffers among them, is faulted in anew: a
// quarter of the processor time of a save of photos. The codec allocates those buffers itself,
// so they cannot be pooled by hand; the heap is set instead, once for the process: no block is
// mapped on its own (one larger than a thread's heap still is), and free memory is handed back
// only past 256 MiB at the top of the heap. What a save no longer needs is handed back when the
// keeper goes. What the heap keeps in the meantime is memory the pictures took at their peak,
// which the decode budget (CMemoryBudget) bounds.
class CKeptBuffers {
public:
    CKeptBuffers();
    ~CKeptBuffers();
    CKeptBuffers(const CKeptBuffers&) = delete;
    CKeptBuffers& operator=(const CKeptBuffers&) = delete;
};

} // namespace characters
