/*
 * Three detectors turn a camera, a microphone and a pointer into presses. MotionDetector shrinks
 * each grey frame to a fixed grid and measures how much the zone changed since the last frame,
 * after evening out the overall brightness. OnsetDetector cuts the sample stream into 5 ms windows
 * and measures each in decibels. Both learn a floor with calibrate() during a calibration period,
 * report a press with a loudness of 1 to 127 when the level passes the threshold, and re-arm only
 * after a rest time and a fall of the level. RestingPointer reports once when the pointer stays
 * still inside long enough.
 */
#include "MovementDetectors.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace brv {

namespace {

// Rounds and clamps to a MIDI velocity: 200 gives 127, and 0.2 gives 1.
int loudness(double value) { return int(std::lround(std::clamp(value, 1.0, 127.0))); }

// The columns (or rows) of the scaled picture a zone's edges take in: at least one.
std::pair<int, int> span(double from, double to, int size) {
    // Edges may come in either order. With size 10, edges 0.25 and 0.5 give columns 2..4 (floor
    // 2.5 is 2, ceil 5 is 5). Equal edges 0.3 and 0.3 give first 3, and last is raised to 4, one
    // column.
    const int first = std::clamp(int(std::floor(std::min(from, to) * size)), 0, size - 1);
    const int last = std::clamp(int(std::ceil(std::max(from, to) * size)), first + 1, size);
    return {first, last};
}

}  // namespace

// --- Camera ------------------------------------------------------------------------------------

MotionDetector::MotionDetector(MotionSettings settings, Zone zone) : m_settings(settings), m_zone(zone) {}

std::optional<int> MotionDetector::frame(const std::uint8_t* grey, int width, int height, int stride, double seconds) {
    if (!grey || width <= 0 || height <= 0 || stride < width) return std::nullopt;
    // Each scaled pixel the mean of the source pixels it covers (at least one).
    std::vector<float> now(std::size_t(kWidth) * kHeight);
    double mean = 0;
    for (int oy = 0; oy < kHeight; ++oy) {
        // Integer division splits the rows among the grid rows. When the picture is smaller than
        // the grid, max keeps each band at least one row, so neighbouring cells may read the same
        // row.
        const int y0 = oy * height / kHeight, y1 = std::max(y0 + 1, (oy + 1) * height / kHeight);
        for (int ox = 0; ox < kWidth; ++ox) {
            const int x0 = ox * width / kWidth, x1 = std::max(x0 + 1, (ox + 1) * width / kWidth);
            double sum = 0;
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) sum += grey[std::size_t(y) * std::size_t(stride) + std::size_t(x)];
            const float value = float(sum / ((y1 - y0) * (x1 - x0)));
            now[std::size_t(oy) * kWidth + std::size_t(ox)] = value;
            mean += value;
        }
    }
    mean /= double(now.size());
    // The new grid replaces the stored one; the first frame only fills it and yields nothing.
    std::vector<float> previous = std::exchange(m_previous, now);
    if (previous.empty()) return std::nullopt;

    double previousMean = 0;
    for (const float v : previous) previousMean += v;
    previousMean /= double(previous.size());
    // The picture as bright as the last one: a change of light over all of it is no movement.
    const double gain = mean > 1 ? previousMean / mean : 1;
    const auto [x0, x1] = span(m_zone.left, m_zone.right, kWidth);
    const auto [y0, y1] = span(m_zone.top, m_zone.bottom, kHeight);
    double change = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const std::size_t i = std::size_t(y) * kWidth + std::size_t(x);
            change += std::fabs(now[i] * gain - previous[i]);
        }
    // The result is a share of full scale: 0 when still, 1 when every cell of the zone swung by
    // the full 255.
    change /= 255.0 * (x1 - x0) * (y1 - y0);

    // The lower bound keeps the division into m_level off zero.
    const double threshold = std::max(1e-6, m_settings.threshold);
    // A negative end time asks for a calibration, which starts at this frame and lasts
    // calibrateSeconds.
    if (m_calibrateUntil < 0) {
        m_calibrateUntil = seconds + m_settings.calibrateSeconds;
        m_calibrationChanges.clear();
    }
    if (m_calibrateUntil > 0) {
        m_calibrationChanges.push_back(change);
        m_level = 0;
        // While calibrating, the level shows 0 and nothing presses. The frame that ends the
        // calibration sets the floor and also yields nothing.
        if (seconds < m_calibrateUntil) return std::nullopt;
        const Calibration calibration = brv::calibrate(std::exchange(m_calibrationChanges, {}), threshold);
        m_floor = calibration.floor;
        m_calibrationDisturbed = calibration.disturbed;
        m_calibrateUntil = 0;
        return std::nullopt;
    }
    // With floor 0.01 and threshold 0.05, a change of 0.06 gives level 1, which is enough to
    // press.
    m_level = std::max(0.0, change - m_floor) / threshold;
    const bool rested = seconds - m_lastPress >= m_settings.rearmSeconds;
    // Re-arming needs the rest time since the last press, and the level below rearmShare of the
    // threshold.
    if (!m_armed && rested && m_level < m_settings.rearmShare) m_armed = true;
    if (!m_armed || !rested || m_level < 1) return std::nullopt;
    m_armed = false;
    m_lastPress = seconds;
    // A small movement plays softly, one four times past the threshold as loud as can be.
    return loudness(40 + (m_level - 1) * 29);
}

// The quiet fills most of a calibration and what stood out (a cough, a hand passing) a small part:
// the 80th percentile is above the quiet's own ripple and below a sound of a few tenths of a second.
Calibration calibrate(std::vector<double> measured, double threshold) {
    // With nothing measured, the default Calibration is returned.
    if (measured.empty()) return {};
    auto at = [&](std::size_t tenths) {
        const auto nth =
            measured.begin() + std::ptrdiff_t(std::min(measured.size() - 1, measured.size() * tenths / 10));
        std::nth_element(measured.begin(), nth, measured.end());
        return *nth;
    };
    const double middle = at(5);
    const double floor = at(8);
    const double loudest = *std::max_element(measured.begin(), measured.end());
    // Disturbed when the loudest value stood at least a threshold above the median.
    return {floor, loudest - middle >= threshold};
}

// --- Microphone --------------------------------------------------------------------------------

OnsetDetector::OnsetDetector(double sampleRate, SoundSettings settings)
    : m_settings(settings), m_windowSize(std::max(1, int(std::lround(std::max(1.0, sampleRate) * 0.005)))) {}

std::optional<int> OnsetDetector::samples(const float* block, int count, double seconds) {
    if (!block || count <= 0) return std::nullopt;
    std::optional<int> press;
    // A sample's share of a window: at 48000 Hz a window is 240 samples. The window that ends at
    // sample i is stamped at the block's start plus (i + 1) samples.
    const double perSample = 0.005 / m_windowSize;
    for (int i = 0; i < count; ++i) {
        // Non-finite samples count as silence. m_sum and m_filled carry a part-filled window into
        // the next block.
        const double s = std::isfinite(block[i]) ? std::clamp(double(block[i]), -1.0, 1.0) : 0.0;
        m_sum += s * s;
        if (++m_filled < m_windowSize) continue;
        const double rms = std::sqrt(m_sum / m_windowSize);
        m_sum = 0;
        m_filled = 0;
        // The 1e-6 floor keeps silence at -120 dB instead of minus infinity; full scale is 0 dB.
        const std::optional<int> onset = window(20 * std::log10(std::max(rms, 1e-6)), seconds + (i + 1) * perSample);
        // Every window updates the detector, but only the first onset in a block is returned.
        if (onset && !press) press = onset;
    }
    return press;
}

std::optional<int> OnsetDetector::window(double db, double seconds) {
    m_levelDb = db;
    if (m_calibrateUntil < 0) {
        m_calibrateUntil = seconds + m_settings.calibrateSeconds;
        m_calibrationLevels.clear();
    }
    // Unlike the camera, the window that ends the calibration goes on to be judged against the new
    // floor.
    if (m_calibrateUntil > 0) {
        m_calibrationLevels.push_back(db);
        if (seconds < m_calibrateUntil) return std::nullopt;
        const Calibration calibration = brv::calibrate(std::exchange(m_calibrationLevels, {}), m_settings.thresholdDb);
        m_floorDb = calibration.floor;
        m_calibrationDisturbed = calibration.disturbed;
        m_calibrateUntil = 0;
    }
    double lowest = db;
    // The rise is measured from the lowest of the windows kept from the last riseSeconds, taken
    // before this window joins them.
    for (const auto& [at, level] : m_recent) lowest = std::min(lowest, level);
    m_recent.emplace_back(seconds, db);
    std::erase_if(m_recent, [&](const auto& w) { return w.first < seconds - m_settings.riseSeconds; });

    const double threshold = m_floorDb + m_settings.thresholdDb;
    const bool rested = seconds - m_lastPress >= m_settings.rearmSeconds;
    if (!m_armed && rested && db < threshold - m_settings.rearmDb) m_armed = true;
    if (!m_armed || !rested || db < threshold || db - lowest < m_settings.riseDb) return std::nullopt;
    m_armed = false;  // a held sound, or the program's own note, presses no more until it falls
    m_lastPress = seconds;
    // During the quiet time a press is still used up (disarmed and timed) but not reported.
    if (seconds < m_quietUntil) return std::nullopt;
    // A window 10 dB above the threshold gives 50 + 30 = 80.
    return loudness(50 + (db - threshold) * 3);
}

// --- A resting pointer -------------------------------------------------------------------------

RestingPointer::RestingPointer(RestSettings settings) { setSettings(settings); }

void RestingPointer::setSettings(RestSettings settings) {
    // The clamp also keeps progress() from dividing by zero.
    settings.restSeconds = std::clamp(settings.restSeconds, 0.3, 2.0);
    settings.moveAway = std::max(0.0, settings.moveAway);
    settings.stillWithin = std::max(0.0, settings.stillWithin);
    m_settings = settings;
}

bool RestingPointer::moved(double x, double y, bool inside, double seconds) {
    if (!inside) {
        // Leaving resets the rest, so coming back starts a new one.
        m_inside = m_played = false;
        return false;
    }
    const double distance = std::hypot(x - m_x, y - m_y);
    // Before it has played, any move beyond stillWithin restarts the rest. After it has played,
    // only a move of at least moveAway does, so small jitter after a press neither restarts nor
    // plays again.
    if (!m_inside || (m_played ? distance >= m_settings.moveAway : distance > m_settings.stillWithin)) {
        // A rest begins here: on entering, after moving away from where it played, or on moving on.
        m_inside = true;
        m_played = false;
        m_x = x;
        m_y = y;
        m_since = seconds;
        return false;
    }
    return tick(seconds);
}

bool RestingPointer::tick(double seconds) {
    // Plays once per rest, however long the pointer stays.
    if (!m_inside || m_played || seconds - m_since < m_settings.restSeconds) return false;
    m_played = true;
    return true;
}

double RestingPointer::progress(double seconds) const {
    if (!m_inside || m_played) return 0;
    // With restSeconds 1.0, a pointer 0.25 s into its rest gives 0.25.
    return std::clamp((seconds - m_since) / m_settings.restSeconds, 0.0, 1.0);
}

}  // namespace brv
