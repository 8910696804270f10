// The progress bar's rule, shared by every view of a run: a range from 0 to a maximum, a step
// and a position.
#pragma once

namespace cvr30 {

/// Where a progress bar stands. A view keeps one and draws it in its own way.
class Progress {
public:
    /// The range becomes 0 to n. A negative n is refused with
    /// ConversionError("TProgressBar property out of range") and the range is kept. A maximum
    /// below the position pulls the position down to it.
    void SetMax(int n);
    int Max() const { return max_; }

    /// The amount that one step adds.
    void SetStep(int n) { step_ = n; }

    /// Advances the position by one step. A step that would carry it past the maximum (or
    /// below 0) starts the bar over from its beginning, 0. Inline: a run steps once an entry.
    void Step() {
        const long long next = static_cast<long long>(position_) + step_;
        position_ = next > max_ || next < 0 ? 0 : static_cast<int>(next);
    }
    int Position() const { return position_; }
    /// The position goes back to 0; the range and the step stay.
    void Reset() { position_ = 0; }
    /// The position goes to the maximum: a finished run's bar is full whatever its count, also
    /// where steps beyond a maximum read from the count's first five digits started it over.
    void Fill() { position_ = max_; }

    /// The position as a share of the range, 0 to 100; 0 for an empty range.
    int Percent() const;

private:
    int max_ = 100;
    int step_ = 1;
    int position_ = 0;
};

}  // namespace cvr30
