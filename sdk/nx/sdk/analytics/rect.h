#pragma once

namespace nx::sdk::analytics {

/** A box in frame fractions: x, y from the top-left corner, width and height. */
struct Rect
{
    float x = -1.0F;
    float y = -1.0F;
    float width = -1.0F;
    float height = -1.0F;

    Rect() = default;
    Rect(float x_, float y_, float width_, float height_): x(x_), y(y_), width(width_), height(height_) {}
};

} // namespace nx::sdk::analytics
