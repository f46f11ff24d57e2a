// A widget's binding to a number owned elsewhere (a song field, a setting):
// the widget edits the int through the link, within [minimum, maximum],
// moving by `step` or by `page`. Widgets that show the value override
// SetValue to redraw; windows override Changed to act on a user's change.
#pragma once

namespace gui {

class ValueLink {
public:
    ValueLink() = default;
    ValueLink(int* value, int minimum, int maximum, int page = 1, int step = 1)
        : value(value), minimum(minimum), maximum(maximum), page(page), step(step) {}
    virtual ~ValueLink() = default;

    virtual int GetValue() const { return value ? *value : 0; }
    virtual void SetValue(int v) {
        if (value) *value = v;
    }
    // After a user change.
    virtual void Changed() {}
    // After a typed value was accepted, or a stepping button let go.
    virtual void Validated() {}
    virtual void Notify() {}

    int* value = nullptr;
    int minimum = 0;
    int maximum = 0;
    int page = 1;
    int step = 1;
};

// Moves the value by `steps` of its step, within its range, as its step
// buttons would (the wheel); true when the value changed.
inline bool StepValue(ValueLink& link, int steps) {
    const long long wanted = static_cast<long long>(link.GetValue()) + static_cast<long long>(steps) * link.step;
    const int next = static_cast<int>(wanted < link.minimum ? link.minimum : wanted > link.maximum ? link.maximum : wanted);
    if (next == link.GetValue()) return false;
    link.SetValue(next);
    link.Changed();
    link.Validated();
    return true;
}

}  // namespace gui
