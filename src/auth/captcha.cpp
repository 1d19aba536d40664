/*
 * Draws a digit captcha with gd. It fills a pale random background, adds optional pale noise
 * digits, draws four dark digits upright in transparent cells and shears each onto its slot,
 * scatters random dark dots, and encodes the result as PNG. Every random choice, including the
 * 20-character id and the answer, goes through randomBelow, which takes its values from OpenSSL's
 * RAND_bytes and discards any that would bias the remainder. InitCaptcha builds a driver and
 * publishes it in the slot that captchaDriver returns; the constructor sets gd's font cache up
 * once.
 */
#include "auth/captcha.h"

#include <gd.h>
#include <gdfontg.h>
#include <gdfontl.h>
#include <openssl/rand.h>

#include <cstdint>
#include <mutex>
#include <random>

namespace mes::auth {
namespace {

constexpr int kWidth = 240;
constexpr int kHeight = 80;
constexpr int kDigits = 4;
constexpr int kIdLength = 20;
constexpr std::string_view kIdAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Glyph cell in which one digit is drawn upright before it is sheared onto
// the picture.
constexpr int kCellWidth = 56;
constexpr int kCellHeight = 72;
constexpr double kFontPoints = 38;

using ImagePtr = std::unique_ptr<gdImage, decltype(&gdImageDestroy)>;

ImagePtr newImage(int width, int height) { return ImagePtr(gdImageCreateTrueColor(width, height), gdImageDestroy); }

uint32_t random32() {
    uint32_t r = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&r), sizeof r) == 1) return r;
    // OpenSSL's generator failing is next to impossible; the kernel's
    // source is still good enough then, and a captcha must not hang.
    static thread_local std::random_device device;
    return static_cast<uint32_t>(device());
}

// Uniform in [0, n) from the cryptographic source, without modulo bias.
uint32_t randomBelow(uint32_t n) {
    // limit is the largest multiple of n not above UINT32_MAX, and values at or above it are
    // redrawn so every remainder is equally likely. For n = 10, UINT32_MAX % 10 is 5, so limit is
    // 4294967290 and the six values from 4294967290 to 4294967295 are rejected.
    const uint32_t limit = UINT32_MAX - UINT32_MAX % n;
    uint32_t r = random32();
    while (r >= limit) r = random32();
    return r % n;
}

// Both bounds are inclusive: randomIn(-4, 4) picks among 9 values, from -4 to 4.
int randomIn(int low, int high) { return low + static_cast<int>(randomBelow(static_cast<uint32_t>(high - low + 1))); }

// A value in [0, 1) in steps of 2^-30; drawDigit maps it onto [-1, 1) to pick both the sign and
// the size of the skew.
double randomUnit() { return randomBelow(1u << 30) / double(1u << 30); }

std::string randomText(std::string_view alphabet, int length) {
    std::string out;
    for (int i = 0; i < length; ++i) out += alphabet[randomBelow(static_cast<uint32_t>(alphabet.size()))];
    return out;
}

// Dark colours stay at or below 120 per channel, and the pale noise stays between 150 and 220. The
// answer therefore contrasts with the noise and with the 235 to 255 background.
int darkColor() { return gdTrueColor(randomIn(0, 120), randomIn(0, 120), randomIn(0, 120)); }
int paleColor() { return gdTrueColor(randomIn(150, 220), randomIn(150, 220), randomIn(150, 220)); }

// Draws the digit upright in the cell: TrueType when the font loads, else
// the bitmap font blown up to a similar size.
void drawGlyph(gdImage* cell, char digit, int color, const std::string& fontPath) {
    char text[2] = {digit, '\0'};
    int bounds[8];
    // gdImageStringFT returns null on success, so this return ends the TrueType path. An error
    // text, such as one for a font that cannot be loaded, falls through to the bitmap fallback.
    // The glyph's baseline sits at (8, 60) in the 56×72 cell.
    if (gdImageStringFT(cell, bounds, color, const_cast<char*>(fontPath.c_str()), kFontPoints, 0, 8, 60, text) ==
        nullptr)
        return;
    gdFont* font = gdFontGetGiant();
    ImagePtr small = newImage(font->w, font->h);
    gdImageAlphaBlending(small.get(), 0);
    gdImageFilledRectangle(small.get(), 0, 0, font->w, font->h, gdTrueColorAlpha(255, 255, 255, gdAlphaTransparent));
    gdImageChar(small.get(), font, 0, 0, digit, color);
    // The giant bitmap glyph is scaled up four times in each direction and placed at (8, 6) in the
    // cell.
    gdImageCopyResized(cell, small.get(), 8, 6, 0, 0, font->w * 4, font->h * 4, font->w, font->h);
}

// Copies the cell's ink onto the picture at (left, top), shifting each row
// sideways in proportion to its distance from the cell's middle.
void shearOnto(gdImage* picture, gdImage* cell, int left, int top, double skew) {
    // Rows above the middle shift right for a positive skew and rows below shift left. With skew
    // 0.2, row 0 moves by int(7.2) = 7 pixels and row 71 by int(-7.0) = -7.
    const int middle = kCellHeight / 2;
    for (int y = 0; y < kCellHeight; ++y) {
        int shift = static_cast<int>(skew * (middle - y));
        for (int x = 0; x < kCellWidth; ++x) {
            int pixel = gdImageGetTrueColorPixel(cell, x, y);
            // Only inked cell pixels are copied, so the background and noise show around the
            // glyph, and any pixel falling outside 240×80 is dropped.
            if (gdTrueColorGetAlpha(pixel) == gdAlphaTransparent) continue;
            int px = left + x + shift;
            int py = top + y;
            if (px >= 0 && px < kWidth && py >= 0 && py < kHeight) gdImageSetPixel(picture, px, py, pixel);
        }
    }
}

void drawDigit(gdImage* picture, char digit, int slot, double maxSkew, const std::string& fontPath) {
    ImagePtr cell = newImage(kCellWidth, kCellHeight);
    // Blending is off while the transparent fill is written, so the alpha value itself is stored;
    // it is turned on again so the glyph blends into the cell.
    gdImageAlphaBlending(cell.get(), 0);
    gdImageFilledRectangle(cell.get(), 0, 0, kCellWidth, kCellHeight, gdTrueColorAlpha(0, 0, 0, gdAlphaTransparent));
    gdImageAlphaBlending(cell.get(), 1);
    drawGlyph(cell.get(), digit, darkColor(), fontPath);
    double skew = (randomUnit() * 2 - 1) * maxSkew;
    // Slots start 8 pixels in and are 56 wide, with up to 4 pixels of jitter either way. Slot 3
    // thus starts between 172 and 180 and ends between 228 and 236.
    int left = 8 + slot * kCellWidth + randomIn(-4, 4);
    // kHeight - kCellHeight is 8, so the cell's top falls between 0 and 8 and the cell always fits
    // vertically.
    int top = randomIn(0, kHeight - kCellHeight);
    shearOnto(picture, cell.get(), left, top, skew);
}

void drawDots(gdImage* picture, int count) {
    for (int i = 0; i < count; ++i) {
        int size = randomIn(3, 8);
        gdImageFilledEllipse(picture, randomIn(0, kWidth - 1), randomIn(0, kHeight - 1), size, size, darkColor());
    }
}

void drawNoiseDigits(gdImage* picture, int count) {
    gdFont* font = gdFontGetLarge();
    for (int i = 0; i < count; ++i)
        gdImageChar(picture, font, randomIn(0, kWidth - font->w), randomIn(0, kHeight - font->h),
                    '0' + randomIn(0, 9), paleColor());
}

Result<std::string> encodePng(gdImage* picture) {
    int size = 0;
    void* bytes = gdImagePngPtr(picture, &size);
    if (!bytes) return Error("captcha: PNG encoding failed");
    // gd allocates the PNG buffer; its bytes are copied into the string before gdFree releases it.
    std::string png(static_cast<const char*>(bytes), static_cast<size_t>(size));
    gdFree(bytes);
    return png;
}

}  // namespace

DigitCaptchaDriver::DigitCaptchaDriver(Style style, std::string fontPath)
    : style_(style), fontPath_(std::move(fontPath)) {
    // gd's font cache must be set up before threads draw concurrently.
    static std::once_flag once;
    // call_once runs the setup a single time per process, however many drivers are constructed.
    std::call_once(once, [] { gdFontCacheSetup(); });
}

Result<Captcha> DigitCaptchaDriver::generate() const {
    ImagePtr picture = newImage(kWidth, kHeight);
    if (!picture) return Error("captcha: cannot create image");
    gdImageFilledRectangle(picture.get(), 0, 0, kWidth - 1, kHeight - 1,
                           gdTrueColor(randomIn(235, 255), randomIn(235, 255), randomIn(235, 255)));
    // Noise digits go down before the answer so the answer paints over them; dots come last and
    // may cover both.
    drawNoiseDigits(picture.get(), style_.noiseDigits);

    Captcha captcha;
    captcha.id = randomText(kIdAlphabet, kIdLength);
    captcha.answer = randomText("0123456789", kDigits);
    for (int slot = 0; slot < kDigits; ++slot)
        drawDigit(picture.get(), captcha.answer[slot], slot, style_.maxSkew, fontPath_);
    drawDots(picture.get(), style_.dots);

    auto png = encodePng(picture.get());
    if (!png) return png.error();
    captcha.png = std::move(*png);
    return captcha;
}

void InitCaptcha(const std::string& kind) {
    DigitCaptchaDriver::Style style;
    // Any kind other than "digit" swaps the default style (10 dots, no noise digits) for 4 noise
    // digits and no dots, keeping the 0.2 skew. Both styles use the default font path.
    if (kind != "digit") style = {.dots = 0, .noiseDigits = 4, .maxSkew = 0.2};
    captchaDriver().publish(std::make_shared<const DigitCaptchaDriver>(style));
}

// A single function-local static slot for the process: InitCaptcha publishes into it and
// GenerateCaptcha reads it with get.
Published<const CaptchaDriver>& captchaDriver() {
    static Published<const CaptchaDriver> driver;
    return driver;
}

}  // namespace mes::auth
