#pragma once
// Quarter turns of 8-bit picture planes (luma or one chroma plane), and of a
// whole 4:2:0 picture made of three such planes. The bytes are moved, never
// recomputed, so a turned picture is bit-exact whatever its colours mean.

#include <cstdint>

// Turns the `width` × `height` plane at `source` (rows `sourceStride` bytes
// apart; negative means the rows are read upwards from `source`, a vertical
// flip) by `rotation` clockwise quarter turns (0 copies) into `destination`,
// whose rows are `destinationStride` bytes apart. Every output byte of the
// turned size is written and nothing else.
void RotatePlane(int rotation, const uint8_t* source, int32_t sourceStride, uint32_t width,
                 uint32_t height, uint8_t* destination, int32_t destinationStride);

// The register widths RotatePlane chooses between for the quarter turns (it
// takes the widest the processor has), selectable so each can be checked on
// its own. Every one gives the same bytes; one the processor lacks falls back
// to SSE2.
enum class PlaneKernel { Sse2, Avx2, Avx512 };
bool PlaneKernelAvailable(PlaneKernel kernel);
void RotatePlane(PlaneKernel kernel, int rotation, const uint8_t* source, int32_t sourceStride,
                 uint32_t width, uint32_t height, uint8_t* destination, int32_t destinationStride);

// One 8-bit 4:2:0 picture as three planes; the chroma planes have half the
// width and height, rounded up.
struct I420Planes {
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    int32_t yStride;
    int32_t uvStride;
};
struct I420OutputPlanes {
    uint8_t* y;
    uint8_t* u;
    uint8_t* v;
    int32_t yStride;
    int32_t uvStride;
};

// Turns an even `width` × `height` 4:2:0 picture: each 2 × 2 luma block and its
// chroma sample land together, so the chroma planes turn as planes of their own.
void RotateI420(int rotation, const I420Planes& source, uint32_t width, uint32_t height,
                const I420OutputPlanes& destination);
