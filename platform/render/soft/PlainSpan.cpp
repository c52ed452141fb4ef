// The plain span kernel: every stage 0 state, one pixel at a time, by the rules in Shading.h.
#include <cmath>

#include "platform/render/soft/Shading.h"

namespace platform::render::soft {

namespace {

// A byte's 255 shifted left by 8, so a full texel channel is exactly 1.0.
constexpr uint32_t kOne = 65280;  // 1.0 in 8.8 fixed point

// As the SIMD conversion does: round to nearest even, out of range (or NaN) gives INT32_MIN.
int32_t roundToInt(float value) {
    // Written as a negated range test so that NaN fails it too; casting such values to int would
    // be undefined.
    if (!(value >= -2147483648.0f && value < 2147483648.0f)) return INT32_MIN;
    return static_cast<int32_t>(std::nearbyint(value));
}

// max then min as the SIMD instructions order them: NaN becomes the lower bound.
float clampFloat(float value, float low, float high) {
    value = value > low ? value : low;
    return value < high ? value : high;
}

// An interpolated 32640 is full strength and doubles to 65280, which is kOne. The clamp keeps
// values that stray past the corners' colours from going negative or above 1.0.
uint32_t fixedColour(float value) { return static_cast<uint32_t>(roundToInt(clampFloat(value, 0.0f, 32640.0f))) << 1; }

int32_t texelIndex(int32_t i, int32_t size, TextureAddress address) {
    if (address == TextureAddress::Clamp) return i < 0 ? 0 : (i >= size ? size - 1 : i);
    // The mask wraps negative indices as well: -1 & 7 is 7.
    if ((size & (size - 1)) == 0) return i & (size - 1);
    // The remainder takes the sign of i, so with size 6 an index of -1 gives -1 and is moved up to
    // 5.
    const int32_t m = i % size;
    return m < 0 ? m + size : m;
}

uint32_t channel(uint32_t texel, int c) { return texel >> (8 * c) & 0xFFu; }

// Stage 0's texel in 8.8 per channel (blue, green, red, alpha).
template <bool linear>
void sample(const ShadeState& s, float u, float v, uint32_t out[4]) {
    const auto at = [&](int32_t x, int32_t y) {
        return s.texels[static_cast<size_t>(texelIndex(y, s.texHeight, s.addressV)) * static_cast<size_t>(s.texWidth) +
                        static_cast<size_t>(texelIndex(x, s.texWidth, s.addressU))];
    };
    if constexpr (!linear) {
        const uint32_t texel =
            at(roundToInt(std::floor(u * (1.0f / 256.0f))), roundToInt(std::floor(v * (1.0f / 256.0f))));
        for (int c = 0; c < 4; ++c) out[c] = channel(texel, c) << 8;
    } else {
        // Coordinates are in 1/256 texels, and half a texel is taken off so that a texel's centre
        // gives it full weight. u = 700 gives su = 572, so x = 2 and fx = 60: texel 2 weighs
        // 196/256 and texel 3 60/256. Below zero the shift still rounds down: su = -1 gives x =
        // -1, fx = 255.
        const int32_t su = roundToInt(u - 128.0f);
        const int32_t sv = roundToInt(v - 128.0f);
        const int32_t x = su >> 8, y = sv >> 8;
        const uint32_t fx = static_cast<uint32_t>(su) & 0xFFu, fy = static_cast<uint32_t>(sv) & 0xFFu;
        const uint32_t t00 = at(x, y), t10 = at(x + 1, y), t01 = at(x, y + 1), t11 = at(x + 1, y + 1);
        // Each lerp rounds back to 8 bits, so doing the rows before the columns is part of the
        // exact result.
        const auto lerp = [](uint32_t a, uint32_t b, uint32_t f) { return (a * (256 - f) + b * f + 128) >> 8; };
        for (int c = 0; c < 4; ++c)
            out[c] = lerp(lerp(channel(t00, c), channel(t10, c), fx), lerp(channel(t01, c), channel(t11, c), fx), fy)
                     << 8;
    }
}

// Both inputs must be at most kOne, which keeps the product within 32 bits. Adding x >> 8 makes up
// for 1.0 being 65280 and not 65536: 1.0 times 1.0 gives 65025 + 254 = 65279, which still rounds
// to 255.
uint32_t modulate(uint32_t a, uint32_t b) {
    const uint32_t x = a * b >> 16;
    return x + (x >> 8);
}

uint32_t argument(TextureArg arg, const uint32_t texel[4], const uint32_t diffuse[4], int c) {
    const auto bits = static_cast<uint32_t>(arg);
    const uint32_t value = (bits & 0xFu) == static_cast<uint32_t>(TextureArg::Texture) ? texel[c] : diffuse[c];
    // Cannot wrap below zero, as texel and diffuse values never exceed kOne.
    return (bits & static_cast<uint32_t>(TextureArg::Complement)) != 0 ? kOne - value : value;
}

uint32_t operation(TextureOp op, TextureArg arg1, TextureArg arg2, const uint32_t texel[4], const uint32_t diffuse[4],
                   int c) {
    switch (op) {
    case TextureOp::SelectArg1: return argument(arg1, texel, diffuse, c);
    case TextureOp::SelectArg2: return argument(arg2, texel, diffuse, c);
    case TextureOp::Modulate: return modulate(argument(arg1, texel, diffuse, c), argument(arg2, texel, diffuse, c));
    case TextureOp::Disable: break;
    }
    return diffuse[c];
}

uint32_t factor(Blend blend, uint32_t alpha) {
    switch (blend) {
    case Blend::Zero: return 0;
    case Blend::One: return 255;
    case Blend::SrcAlpha: return alpha;
    case Blend::InvSrcAlpha: return 255 - alpha;
    }
    return 0;
}

// x * f / 255, rounded as the GL rasteriser's blender does.
uint32_t scale255(uint32_t x, uint32_t f) {
    const uint32_t t = x * f;
    // 255 * 255 gives (65025 + 254 + 128) >> 8 = 255, so full times full stays full.
    return (t + (t >> 8) + 128) >> 8;
}

// The pixel's colour before blending (8 bits per channel), false where coverage discards it.
template <bool linear>
bool shade(const ShadeState& s, const float* a, uint32_t out[4]) {
    // Without a texture, stage 0 reads 1.0 in every channel.
    uint32_t texel[4] = {kOne, kOne, kOne, kOne};
    if (s.texels != nullptr) {
        if (s.coverage) {
            const TexCoordRect& r = s.coverageRect;
            // Half open, so a pixel exactly on u1 or v1 is discarded; the negated test discards
            // NaN as well.
            if (!(a[kU] >= r.u0 && a[kV] >= r.v0 && a[kU] < r.u1 && a[kV] < r.v1)) return false;
        }
        sample<linear>(s, a[kU], a[kV], texel);
        // The rectangle alone decides coverage, so the texture's own alpha is replaced by 1.0.
        if (s.coverage) texel[3] = kOne;
    }
    uint32_t diffuse[4];
    for (int c = 0; c < 4; ++c) diffuse[c] = fixedColour(a[kDiffuse0 + c]);
    const bool colorOn = s.colorOp != TextureOp::Disable;
    for (int c = 0; c < 3; ++c) {
        uint32_t value = operation(s.colorOp, s.colorArg1, s.colorArg2, texel, diffuse, c);
        if (s.specular) value += fixedColour(a[kSpecular0 + c]);
        // The specular sum can pass 1.0, and is limited here: 70000 would otherwise shift to 273
        // and spill into the next channel when packed.
        out[c] = value + 128 >= 65535 ? 255 : (value + 128) >> 8;
    }
    // A disabled colour operation turns off the whole stage, so alphaOp is then ignored.
    const uint32_t alpha = colorOn ? operation(s.alphaOp, s.alphaArg1, s.alphaArg2, texel, diffuse, 3) : diffuse[3];
    out[3] = (alpha + 128) >> 8;
    return true;
}

uint32_t blend(const ShadeState& s, const uint32_t source[4], uint32_t destination) {
    if (!s.blend) return source[0] | source[1] << 8 | source[2] << 16 | source[3] << 24;
    // Both factors come from the source's alpha and apply to all four channels, alpha included.
    const uint32_t fs = factor(s.source, source[3]), fd = factor(s.destination, source[3]);
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c) {
        const uint32_t value = scale255(source[c], fs) + scale255(channel(destination, c), fd);
        // Two full contributions, as with One and One, can reach 510, so the sum is capped before
        // packing.
        result |= (value > 255 ? 255 : value) << (8 * c);
    }
    return result;
}

}  // namespace

template <bool linear, bool perspective>
void plainSpan(const ShadeState& state, const SpanRows& rows) {
    for (int i = 0; i < rows.count; ++i) {
        uint32_t* pixels = rows.pixels[i];
        for (int s = rows.first[i]; s < rows.first[i] + rows.segments[i]; ++s) {
            const SpanPlanes& p = rows.planes[rows.plane[s]];
            float at[kAttributes];
            for (int k = 0; k < kAttributes; ++k) at[k] = rowStart(p, rows.centre[i], k);
            // Starts half a pixel in, because pixel x has its centre at x + 0.5.
            const float qAt = p.qOrigin + p.qDy * rows.centre[i] + p.qDx * 0.5f;
            for (int x = rows.start[s], to = rows.segmentEnd(i, s); x < to; ++x) {
                const float fx = static_cast<float>(x);
                float a[kAttributes];
                // With perspective the planes hold attribute / w and q holds 1 / w, so dividing by
                // q recovers the attribute at this pixel.
                const float w = perspective ? 1.0f / (qAt + p.qDx * fx) : 1.0f;
                // Worked out from x itself and not by adding steps, so a pixel's value does not
                // depend on where its segment starts.
                for (int k = 0; k < kAttributes; ++k) a[k] = (at[k] + p.dx[k] * fx) * w;
                uint32_t colour[4];
                if (shade<linear>(state, a, colour)) pixels[x] = blend(state, colour, pixels[x]);
            }
        }
    }
}

// The template is defined only here, while chooseKernels takes the addresses of all four forms, so
// each must be instantiated for the program to link.
template void plainSpan<false, false>(const ShadeState&, const SpanRows&);
template void plainSpan<true, false>(const ShadeState&, const SpanRows&);
template void plainSpan<false, true>(const ShadeState&, const SpanRows&);
template void plainSpan<true, true>(const ShadeState&, const SpanRows&);

}  // namespace platform::render::soft
