/*
 * Bounds a progress bar's position and scales it to a percentage.
 */
#include "conversion/progress.h"

#include "conversion/errors.h"

namespace cvr30 {

void Progress::SetMax(int n) {
    if (n < 0) {
        throw ConversionError("TProgressBar property out of range");
    }
    max_ = n;
    if (position_ > n) {
        position_ = n;
    }
}

int Progress::Percent() const {
    // Multiplying first, in long long, avoids int overflow and an early zero: 1 of 3 gives 33.
    return max_ <= 0 ? 0 : static_cast<int>(100LL * position_ / max_);
}

}  // namespace cvr30
