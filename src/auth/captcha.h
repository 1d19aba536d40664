#pragma once
// Captcha pictures. A driver is built once at start and then shared
// read-only by all request threads; generate() is safe to call concurrently.
#include <memory>
#include <string>

#include "util/published.h"
#include "util/result.h"

namespace mes::auth {

struct Captcha {
    std::string id;      // 20 random letters and digits
    std::string answer;  // what the user must type
    std::string png;     // the picture, PNG bytes
};

class CaptchaDriver {
public:
    virtual ~CaptchaDriver() = default;
    virtual Result<Captcha> generate() const = 0;
};

inline constexpr const char* kCaptchaFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

// Draws 4 random decimal digits on a 240×80 picture, each sheared by a
// random factor of at most 0.2, with noise over it. The digits use the
// TrueType font when it can be loaded and gd's built-in bitmap font,
// enlarged, otherwise, so a missing font file never stops the login.
class DigitCaptchaDriver : public CaptchaDriver {
public:
    struct Style {
        int dots = 10;         // random dots over the picture
        int noiseDigits = 0;   // small pale digits behind the answer
        double maxSkew = 0.2;  // shear factor bound per digit
    };
    explicit DigitCaptchaDriver(Style style, std::string fontPath = kCaptchaFont);
    Result<Captcha> generate() const override;

private:
    Style style_;
    std::string fontPath_;
};

// Publishes the driver for the configured kind. "digit" is the kind in use;
// any other kind gets 4 digits with 4 noise digits and no dots.
void InitCaptcha(const std::string& kind);
Published<const CaptchaDriver>& captchaDriver();

}  // namespace mes::auth
