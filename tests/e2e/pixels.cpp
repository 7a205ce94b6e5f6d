/*
 * Turns a picture into facts a test can check: how many pixels have a colour, where they lie, and
 * which framed regions stand out. Colour matching rests on one per-channel distance compared with
 * a tolerance. The counting, bounding and widget searches first clip their area to the picture,
 * because Image::at does no range check. The card search reads column `probe_x` directly, so the
 * caller must pass a column inside the picture.
 */
#include "pixels.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace orva::e2e {
namespace {

// Clamps both edges separately, so an area wholly outside becomes empty. In a picture 100 wide, x
// 90 with width 30 gives width 10; x 120 with width 10 clamps to 100 twice and gives width 0.
Box clip(const Image& img, const Box& area) {
    const int x0 = std::clamp(area.x, 0, img.width());
    const int y0 = std::clamp(area.y, 0, img.height());
    const int x1 = std::clamp(area.right(), 0, img.width());
    const int y1 = std::clamp(area.bottom(), 0, img.height());
    return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

}  // namespace

int distance(Rgb a, Rgb b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

bool near(Rgb a, Rgb b, int tolerance) {
    return distance(a, b) <= tolerance;
}

std::string to_string(Rgb c) {
    // Room for '#', six hex digits and the terminating zero; the masks below keep each channel to
    // two digits.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", c.r & 0xFF, c.g & 0xFF, c.b & 0xFF);
    return text;
}

std::string to_string(const Box& b) {
    return std::to_string(b.width) + "x" + std::to_string(b.height) + "+" + std::to_string(b.x) +
           "+" + std::to_string(b.y);
}

bool Image::save_ppm(const std::filesystem::path& path) const {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width_ << ' ' << height_ << "\n255\n";
    for (const Rgb& c : pixels_) {
        const char rgb[3] = {static_cast<char>(c.r), static_cast<char>(c.g),
                             static_cast<char>(c.b)};
        out.write(rgb, 3);
    }
    return static_cast<bool>(out);
}

int count_near(const Image& img, const Box& area, Rgb colour, int tolerance) {
    const Box a = clip(img, area);
    int n = 0;
    for (int y = a.y; y < a.bottom(); ++y) {
        for (int x = a.x; x < a.right(); ++x) {
            n += near(img.at(x, y), colour, tolerance);
        }
    }
    return n;
}

std::optional<Box> bounds_of(const Image& img, const Box& area, Rgb colour, int tolerance) {
    const Box a = clip(img, area);
    // The box starts inside out, so the first match sets all four edges. Clipped coordinates are
    // never negative, so x1 still at -1 means nothing matched, which also covers an empty area.
    int x0 = a.right(), y0 = a.bottom(), x1 = -1, y1 = -1;
    for (int y = a.y; y < a.bottom(); ++y) {
        for (int x = a.x; x < a.right(); ++x) {
            if (near(img.at(x, y), colour, tolerance)) {
                x0 = std::min(x0, x), y0 = std::min(y0, y);
                x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
        }
    }
    if (x1 < 0) {
        return std::nullopt;
    }
    return Box{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {

// Off the panel: a pixel that is not the panel colour (a small tolerance for
// the rasteriser's rounding).
bool off_panel(Rgb c) {
    // PANEL_FILL and CARD_FILL differ by 12, 13 and 16, so a tolerance of 3 still tells them
    // apart.
    return !near(c, PANEL_FILL, 3);
}

}  // namespace

std::vector<Card> find_cards(const Image& img, int probe_x, int min_height) {
    std::vector<Card> cards;
    int y = 0;
    while (y < img.height()) {
        if (!off_panel(img.at(probe_x, y))) {
            ++y;
            continue;
        }
        const int top = y;
        // Leaves y one past the run's last row, so y - top is the height and a run that is too
        // short is not read again.
        while (y < img.height() && off_panel(img.at(probe_x, y))) {
            ++y;
        }
        if (y - top < min_height) {
            continue;
        }
        const int mid = (top + y) / 2;
        // Both scans come in from the picture's sides and stop at `probe_x` at the latest, so left
        // <= probe_x <= right. Anything else off the panel colour on this row would be taken for
        // the card's edge.
        int left = 0;
        while (left < probe_x && !off_panel(img.at(left, mid))) {
            ++left;
        }
        int right = img.width() - 1;
        while (right > probe_x && !off_panel(img.at(right, mid))) {
            --right;
        }
        Card card;
        card.box = {left, top, right - left + 1, y - top};
        card.stroke = img.at(left, mid);
        // Halfway from the left edge to the probe column: left 20 and probe_x 60 sample column 40.
        card.fill = img.at(left + (probe_x - left) / 2, mid);
        cards.push_back(card);
    }
    return cards;
}

// Flood-fills from each unlabelled foreground pixel, growing a bounding box as it goes. Neighbours
// are the four pixels sharing a side, so regions touching only at a corner stay separate.
std::vector<Box> find_widgets(const Image& img, const Box& area, Rgb background, int min_width,
                              int min_height) {
    const Box a = clip(img, area);
    std::vector<int> label(static_cast<std::size_t>(a.width) * a.height, 0);
    auto index = [&](int x, int y) {
        return static_cast<std::size_t>(y - a.y) * a.width + (x - a.x);
    };
    auto foreground = [&](int x, int y) { return !near(img.at(x, y), background, 8); };
    std::vector<Box> found;
    std::vector<std::pair<int, int>> stack;
    int next = 0;
    for (int y = a.y; y < a.bottom(); ++y) {
        for (int x = a.x; x < a.right(); ++x) {
            if (label[index(x, y)] || !foreground(x, y)) {
                continue;
            }
            ++next;
            int x0 = x, y0 = y, x1 = x, y1 = y;
            stack.assign(1, {x, y});
            label[index(x, y)] = next;
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                stack.pop_back();
                x0 = std::min(x0, cx), y0 = std::min(y0, cy);
                x1 = std::max(x1, cx), y1 = std::max(y1, cy);
                const int nx[4] = {cx - 1, cx + 1, cx, cx};
                const int ny[4] = {cy, cy, cy - 1, cy + 1};
                for (int i = 0; i < 4; ++i) {
                    // Must come before index(), since `label` covers only the clipped area.
                    if (nx[i] < a.x || nx[i] >= a.right() || ny[i] < a.y || ny[i] >= a.bottom()) {
                        continue;
                    }
                    if (label[index(nx[i], ny[i])] || !foreground(nx[i], ny[i])) {
                        continue;
                    }
                    // Labelled when pushed, not when popped, so no pixel enters the stack twice.
                    label[index(nx[i], ny[i])] = next;
                    stack.push_back({nx[i], ny[i]});
                }
            }
            const Box b{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
            if (b.width >= min_width && b.height >= min_height) {
                found.push_back(b);
            }
        }
    }
    std::sort(found.begin(), found.end(), [](const Box& p, const Box& q) {
        // Widgets of one row share their vertical centre within a few pixels.
        if (std::abs(p.center_y() - q.center_y()) > 4) {
            return p.center_y() < q.center_y();
        }
        return p.x < q.x;
    });
    return found;
}

}  // namespace orva::e2e
