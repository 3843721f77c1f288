/*
 * Turns a camera picture or microphone sound into note messages and shows the set-up for it.
 * setInput picks the source, open starts Qt capture (or a looping YUV4MPEG2 file named by an
 * environment variable), and close stops it and plays every release the keys hand back. Camera
 * frames pass through takeFrame, which extracts the grey plane, into takeGrey and CameraKeys;
 * microphone bytes pass through readSound into takeSound and SoundKeys. The messages they return
 * are played on two ComputerKeyboardBackend inputs handed to the MIDI system at construction.
 * PictureView and LevelMeter read the panel's state directly and are repainted by a 40 ms timer
 * that also reports when calibration ends.
 */
#include "MovementPanel.h"
#include "WrappingLine.h"

#include "performance/ComputerKeyboard.h"
#include "performance/MidiDevices.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QCamera>
#include <QCameraDevice>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace brv {

namespace {

// The size the camera picture is scaled to for display, before PictureView stretches it to its own
// size.
constexpr int kShownWidth = 160, kShownHeight = 120;

// Stores a zone as four comma-separated fractions, the form zoneFrom reads back.
QString zoneText(Zone z) { return QStringLiteral("%1,%2,%3,%4").arg(z.left).arg(z.top).arg(z.right).arg(z.bottom); }
// Accepts only exactly four parts, each parsing as a finite number; anything else gives nullopt,
// so the caller keeps the zone it already has.
std::optional<Zone> zoneFrom(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4) return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    return Zone{v[0], v[1], v[2], v[3]};
}

}  // namespace

// Text wrapped in two lines, whatever the width: a height that followed the width would make the
// window's scrolling content as tall as it would like to be, not as tall as the window.
class TwoLines : public QLabel {
public:
    explicit TwoLines(QWidget* parent) : QLabel(parent) {}
    bool hasHeightForWidth() const override { return false; }
};

// The camera's picture as the player sees it (mirrored), with the zones; a drag marks a zone.
class PictureView : public QWidget {
public:
    // The panel is both the Qt parent and the source of everything drawn, so the view never
    // outlives the data it reads.
    explicit PictureView(MovementPanel& panel) : QWidget(&panel), m_panel(panel) {
        setObjectName(QStringLiteral("CameraPicture"));
        setAccessibleName(QStringLiteral("Camera picture: drag to mark where a movement plays"));
        setCursor(Qt::CrossCursor);
    }
    QSize sizeHint() const override {
        // At the fixed scale of 1.25 this gives 200 x 150.
        return {int(std::lround(kShownWidth * m_scale)), int(std::lround(kShownHeight * m_scale))};
    }
    double m_scale = 1.25;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // The stored picture is already mirrored, so the zones, kept in the same shown
        // coordinates, line up with what the player sees.
        if (!m_panel.m_picture.isNull()) p.drawImage(rect(), m_panel.m_picture);
        const bool two = m_panel.m_cameraKeys.twoHands();
        for (int hand = 0; hand < (two ? 2 : 1); ++hand) {
            const Zone z = m_panel.m_cameraKeys.zone(hand);
            // Zones are fractions from 0 to 1 of the picture, so they scale to whatever size the
            // widget has; for example, a left of 0.25 on a 200-wide view starts at x = 50.
            const QRectF r(z.left * width(), z.top * height(), (z.right - z.left) * width(),
                           (z.bottom - z.top) * height());
            // A level of 1 or more is the same "past the line" test the meter uses, so the zone
            // and the bar change colour together.
            const bool on = m_panel.m_cameraKeys.level(hand) >= 1;
            p.setPen(QPen(on ? QColor(255, 200, 0) : QColor(80, 200, 255), 3));
            p.drawRect(r);
            // The hand labels appear only in two-hand mode; with one hand there is a single zone
            // to name.
            if (two) {
                p.setPen(Qt::white);
                p.drawText(r.adjusted(4, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop,
                           hand == 0 ? QStringLiteral("Left hand") : QStringLiteral("Right hand"));
            }
        }
        if (!m_drag.isNull()) {
            p.setPen(QPen(Qt::white, 2, Qt::DashLine));
            p.drawRect(m_drag);
        }
    }
    // Only the start point is remembered; nothing is drawn until the mouse moves.
    void mousePressEvent(QMouseEvent* e) override { m_from = e->position(); }
    void mouseMoveEvent(QMouseEvent* e) override {
        // Normalising lets a drag go up or left and still make a positive rectangle.
        m_drag = QRectF(m_from, e->position()).normalized();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const QRectF drag = QRectF(m_from, e->position()).normalized();
        m_drag = {};
        // A drag smaller than 6 pixels either way, such as a plain click, leaves the zone
        // unchanged.
        if (drag.width() >= 6 && drag.height() >= 6)
            m_panel.setZoneFromDrag(
                QRectF(drag.x() / width(), drag.y() / height(), drag.width() / width(), drag.height() / height()));
        update();
    }

private:
    MovementPanel& m_panel;
    QPointF m_from;
    QRectF m_drag;
};

// How far each zone's movement, or the sound, is from pressing: a bar, with the line it must pass.
class LevelMeter : public QWidget {
public:
    explicit LevelMeter(MovementPanel& panel) : QWidget(&panel), m_panel(panel) {
        setObjectName(QStringLiteral("MovementMeter"));
        setAccessibleName(QStringLiteral("Meter: a movement or a sound past the line plays"));
        setMinimumSize(160, 28);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        std::vector<double> levels;
        // One row per hand in two-hand camera mode, one row for sound; the microphone before its
        // SoundKeys exist shows a single empty row.
        if (m_panel.m_source == MovementPanel::Source::Camera) {
            levels.push_back(m_panel.m_cameraKeys.level(0));
            if (m_panel.m_cameraKeys.twoHands()) levels.push_back(m_panel.m_cameraKeys.level(1));
        } else if (m_panel.m_soundKeys) {
            levels.push_back(m_panel.m_soundKeys->level());
        }
        if (levels.empty()) levels.push_back(0);
        const double rowHeight = double(height()) / double(levels.size());
        // The scale runs to twice the threshold, so the line sits in the middle.
        for (std::size_t i = 0; i < levels.size(); ++i) {
            const QRectF row(0, double(i) * rowHeight + 1, width(), rowHeight - 2);
            p.fillRect(row, QColor(40, 40, 40));
            // Halving maps level 1 to the middle line; for example, 0.5 fills a quarter of the row
            // and anything from 2 up fills it all.
            const double share = std::clamp(levels[i] / 2, 0.0, 1.0);
            p.fillRect(QRectF(row.x(), row.y(), row.width() * share, row.height()),
                       levels[i] >= 1 ? QColor(255, 200, 0) : QColor(80, 200, 255));
        }
        p.setPen(QPen(Qt::white, 2));
        p.drawLine(width() / 2, 0, width() / 2, height());
    }

private:
    MovementPanel& m_panel;
};

double MovementPanel::now() {
    // Steady-clock seconds: its epoch is unspecified, so only differences between two calls mean
    // anything, and it never goes back.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

MovementPanel::MovementPanel(MidiSystem& midi, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("MovementPanel"));
    // Raw pointers are kept before ownership moves to the MIDI system, so the panel can play on
    // these inputs later.
    auto camera = std::make_unique<ComputerKeyboardBackend>(kCameraInputName);
    auto microphone = std::make_unique<ComputerKeyboardBackend>(kMicrophoneInputName);
    m_cameraInput = camera.get();
    m_microphoneInput = microphone.get();
    midi.addLast(std::move(camera));
    midi.addLast(std::move(microphone));

    m_view = new PictureView(*this);
    m_meter = new LevelMeter(*this);
    m_caption = new TwoLines(this);
    m_status = new TwoLines(this);
    m_status->setObjectName(QStringLiteral("MovementStatus"));
    m_sensitivity = new QSlider(Qt::Horizontal, this);
    m_sensitivity->setObjectName(QStringLiteral("Sensitivity"));
    // Ten steps, which showSensitivity turns into 0.0 to 1.0.
    m_sensitivity->setRange(0, 10);
    m_sensitivity->setPageStep(1);
    m_sensitivity->setAccessibleName(QStringLiteral("Sensitivity"));
    m_calibrate = new QPushButton(QStringLiteral("Calibrate"), this);
    m_calibrate->setObjectName(QStringLiteral("Calibrate"));
    m_calibrate->setToolTip(QStringLiteral("Three seconds of stillness (or quiet) set what counts as nothing"));
    // Read whole at any text size: as many lines as it takes (it never changes, so nothing jumps).
    QLabel* privacy = new WrappingLine(this);
    privacy->setText(
        QStringLiteral("Nothing seen or heard is kept or sent; the camera and the microphone are open only while "
                       "chosen as the input."));
    for (QLabel* label : {m_caption, m_status}) {
        label->setWordWrap(true);
        // Room for two lines is set in advance, so a message that grows from one line to two does
        // not move the layout.
        label->setMinimumHeight(2 * label->fontMetrics().lineSpacing());
    }
    privacy->setObjectName(QStringLiteral("MovementPrivacy"));

    auto* sensitivityRow = new QHBoxLayout;
    sensitivityRow->addWidget(new QLabel(QStringLiteral("Sensitivity"), this));
    sensitivityRow->addWidget(m_sensitivity, 1);
    sensitivityRow->addWidget(m_calibrate);
    auto* right = new QVBoxLayout;
    right->addWidget(m_caption);
    right->addWidget(m_meter);
    right->addLayout(sensitivityRow);
    right->addWidget(m_status);
    right->addWidget(privacy);
    right->addStretch(1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(m_view);
    row->addLayout(right, 1);

    connect(m_sensitivity, &QSlider::valueChanged, this, [this](int value) {
        // Sensitivity is saved separately for the camera and the microphone, under the key of the
        // source open at the moment.
        QSettings().setValue(m_source == Source::Microphone ? QStringLiteral("input/soundSensitivity")
                                                            : QStringLiteral("input/cameraSensitivity"),
                             value);
        showSensitivity();
    });
    connect(m_calibrate, &QPushButton::clicked, this, [this] { calibrate(); });
    // The meter and the picture are drawn at their own pace, never in the way of a press.
    auto* redraw = new QTimer(this);
    // 40 ms gives 25 repaints a second, and repaints happen only while a source is open.
    redraw->setInterval(40);
    connect(redraw, &QTimer::timeout, this, [this] {
        if (m_source == Source::None) return;
        m_meter->update();
        m_view->update();
        const bool calibrating =
            m_source == Source::Camera ? m_cameraKeys.calibrating() : (m_soundKeys && m_soundKeys->calibrating());
        // Only the change from calibrating to not calibrating prints the result, so it is shown
        // once; calibrate() sets m_wasCalibrating so this edge is seen.
        if (m_wasCalibrating && !calibrating)
            say(QString::fromStdString(m_source == Source::Camera ? m_cameraKeys.calibratedMessage()
                                                                  : m_soundKeys->calibratedMessage()));
        m_wasCalibrating = calibrating;
    });
    redraw->start();
    const QSettings settings;
    // Each saved zone is applied after putting CameraKeys in the hand mode it was saved under: key
    // 0 is the single-hand zone, key 1 the left hand and key 2 the right hand of two-hand mode,
    // matching the keys setZoneFromDrag writes.
    for (int hand = 0; hand < 3; ++hand) {
        const bool two = hand > 0;
        m_cameraKeys.setHands(two, 59);
        if (auto zone = zoneFrom(settings.value(QStringLiteral("input/cameraZone%1").arg(hand)).toString()))
            m_cameraKeys.setZone(hand == 2 ? 1 : 0, *zone);
    }
    // After loading, the keys go back to one hand; takeGrey later sets the real mode from
    // handsAndSplit.
    m_cameraKeys.setHands(false, 59);
    // The panel appears only when open() picks the camera or the microphone.
    hide();
}

// Closing here stops the devices and plays the keys' releases while the MIDI inputs can still take
// them.
MovementPanel::~MovementPanel() { close(); }

void MovementPanel::setLook(double scale) {
    // The picture keeps its size at larger text: grown with it, it pushed the roll, the strip and the
    // progress line off a laptop's screen, and it is marked by dragging, not read.
    (void)scale;
    m_view->m_scale = 1.25;
    m_view->setFixedSize(m_view->sizeHint());
}

void MovementPanel::setInput(const std::string& name) {
    const Source wanted = name == kCameraInputName       ? Source::Camera
                          : name == kMicrophoneInputName ? Source::Microphone
                                                         : Source::None;
    // Choosing the same input again does nothing, so an open camera or microphone is not
    // restarted.
    if (wanted == m_source) return;
    close();
    open(wanted);
}

void MovementPanel::say(const QString& text) { m_status->setText(text); }

void MovementPanel::showSensitivity() {
    // Slider steps become tenths; for example, step 7 gives 0.7.
    const double s = m_sensitivity->value() / 10.0;
    // The camera's keys always exist, so they take the value only when the camera is the source;
    // sound keys take it whenever they exist.
    if (m_source == Source::Camera) m_cameraKeys.setSensitivity(s);
    if (m_soundKeys) m_soundKeys->setSensitivity(s);
}

void MovementPanel::calibrate() {
    if (m_source == Source::Camera && !m_camera && !m_fileCamera) return;  // no picture would end it
    if (m_source == Source::Camera) {
        m_cameraKeys.calibrate();
        say(QStringLiteral("Keep still for three seconds..."));
    } else if (m_soundKeys) {
        m_soundKeys->calibrate();
        say(QStringLiteral("Keep quiet for three seconds..."));
    }
    // This lets the redraw timer report the result once calibration ends.
    m_wasCalibrating = true;
}

void MovementPanel::open(Source source) {
    m_source = source;
    // The panel is visible exactly while a camera or microphone source is chosen.
    setVisible(source != Source::None);
    if (source == Source::None) return;
    const bool camera = source == Source::Camera;
    m_view->setVisible(camera);
    m_caption->setText(camera ? QStringLiteral("Camera: a movement inside the zone plays the next step. Drag on the "
                                               "picture to mark the zone.")
                              : QStringLiteral("Microphone: a puff, a tap on the table, a hum or a click of the "
                                               "tongue plays the next step."));
    {
        // Blocking the signal stops the loaded value from being saved straight back and from
        // calling showSensitivity before the source's keys are ready; the call is made explicitly
        // below.
        const QSignalBlocker quiet(m_sensitivity);
        // A missing setting gives 5, and a stored value outside 0 to 10 is clamped.
        m_sensitivity->setValue(std::clamp(
            QSettings()
                .value(camera ? QStringLiteral("input/cameraSensitivity") : QStringLiteral("input/soundSensitivity"), 5)
                .toInt(),
            0, 10));
    }
    // The previous source's picture and message are cleared so nothing stale shows.
    m_picture = {};
    say({});
    if (camera) {
        showSensitivity();
        // A developer's stand-in for a camera: a YUV4MPEG2 file (4:2:0), its pictures played in a loop.
        if (const QString file = qEnvironmentVariable("BRV_CAMERA_FILE"); !file.isEmpty()) {
            // With the file set, the real camera is never tried, even if the file fails.
            if (!openFileCamera(file)) say(QStringLiteral("The camera file cannot be read: %1").arg(file));
            return;
        }
        const QCameraDevice device = QMediaDevices::defaultVideoInput();
        if (device.isNull()) {
            say(QStringLiteral("No camera was found. Connect one, or choose another input."));
            return;
        }
        m_camera = new QCamera(device, this);
        // The smallest picture that is still smooth: the detector scales it down to 80 x 60 anyway.
        QCameraFormat best;
        for (const QCameraFormat& f : device.videoFormats()) {
            // Formats under 20 frames a second and JPEG ones are skipped.
            if (f.maxFrameRate() < 20 || f.pixelFormat() == QVideoFrameFormat::Format_Jpeg) continue;
            const auto area = [](const QCameraFormat& c) { return c.resolution().width() * c.resolution().height(); };
            // Among formats at least 320 wide, the smallest area wins; for example, 320 x 240
            // (76,800 pixels) beats 640 x 480. If none qualifies, the camera keeps its own default
            // format.
            if (f.resolution().width() >= 320 && (best.isNull() || area(f) < area(best))) best = f;
        }
        if (!best.isNull()) m_camera->setCameraFormat(best);
        m_capture = new QMediaCaptureSession(this);
        m_sink = new QVideoSink(this);
        m_capture->setCamera(m_camera);
        m_capture->setVideoSink(m_sink);
        // Each new frame goes straight to takeFrame on the panel's thread.
        connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& f) { takeFrame(f); });
        connect(m_camera, &QCamera::errorOccurred, this, [this](QCamera::Error, const QString& why) {
            say(QStringLiteral("The camera cannot be used: %1").arg(why));
        });
        m_camera->start();
        return;
    }
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        say(QStringLiteral("No microphone was found. Connect one, or choose another input."));
        return;
    }
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    // Mono float at 48 kHz is asked for first; otherwise the device's preferred format is used,
    // and readSound converts its samples.
    if (!device.isFormatSupported(format)) format = device.preferredFormat();
    // The rate actually used is what SoundKeys is built for, so takeSound does not rebuild it on
    // the first block.
    m_soundRate = format.sampleRate();
    m_soundKeys = std::make_unique<SoundKeys>(m_soundRate);
    showSensitivity();
    m_audio = new QAudioSource(device, format, this);
    // For mono float at 48 kHz this is 480 frames, or 1,920 bytes.
    m_audio->setBufferSize(format.bytesForDuration(10000));  // 10 ms: an onset heard soon
    m_audioStream = m_audio->start();
    if (!m_audioStream) {
        say(QStringLiteral("The microphone cannot be used."));
        return;
    }
    connect(m_audioStream, &QIODevice::readyRead, this, [this] { readSound(); });
    // The room's own noise is learnt first: the player has not begun yet.
    calibrate();
}

// Returns false, leaving no timer, for an unreadable file, a header not starting with YUV4MPEG2,
// or sizes or rates out of range; the file is then closed by its unique_ptr.
bool MovementPanel::openFileCamera(const QString& path) {
    auto source = std::make_unique<QFile>(path);
    if (!source->open(QIODevice::ReadOnly)) return false;
    const QByteArray header = source->readLine(256).trimmed();
    if (!header.startsWith("YUV4MPEG2")) return false;
    int width = 0, height = 0, rate = 30, per = 1;
    for (const QByteArray& word : header.split(' ')) {
        // Header words are a letter then a value, such as W320, H240 and F30:1; other words are
        // ignored.
        if (word.startsWith('W')) width = word.mid(1).toInt();
        if (word.startsWith('H')) height = word.mid(1).toInt();
        if (word.startsWith('F') && word.contains(':')) {
            rate = word.mid(1, word.indexOf(':') - 1).toInt();
            per = word.mid(word.indexOf(':') + 1).toInt();
        }
    }
    // Width and height are limited to 4096 so the frame size below stays bounded.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096 || rate <= 0 || per <= 0) return false;
    // One 4:2:0 frame is a full grey plane plus two quarter-size colour planes, rounded up; for
    // example, 160 x 120 gives 19,200 + 2 × 80 × 60 = 28,800 bytes.
    const qint64 frameBytes = qint64(width) * height + 2 * qint64((width + 1) / 2) * ((height + 1) / 2);
    const qint64 firstFrame = source->pos();
    m_fileCamera = new QTimer(this);
    // F30:1 gives 33 ms and F30000:1001 also gives 33 ms; rates above 1000 a second would give 0,
    // hence the minimum of 1.
    m_fileCamera->setInterval(std::max(1, 1000 * per / rate));
    // The timer owns the file, so deleting the timer in close() closes the file that the lambda's
    // raw pointer refers to.
    source->setParent(m_fileCamera);
    connect(m_fileCamera, &QTimer::timeout, this,
            [this, source = source.release(), firstFrame, frameBytes, width, height] {
                QByteArray marker = source->readLine(256);
                // At the end of the file, reading starts again from the first frame after the
                // header.
                if (!marker.startsWith("FRAME")) {  // the end: again from the first picture
                    source->seek(firstFrame);
                    marker = source->readLine(256);
                }
                const QByteArray pixels = source->read(frameBytes);
                // A short or misplaced frame is skipped for this tick rather than passed on.
                if (!marker.startsWith("FRAME") || pixels.size() != frameBytes) return;
                // Only the grey plane, the first width × height bytes, is used; the stride equals
                // the width.
                takeGrey(reinterpret_cast<const std::uint8_t*>(pixels.constData()), width, height, width, now());
            });
    m_fileCamera->start();
    return true;
}

void MovementPanel::close() {
    // The file timer goes first so no more frames arrive while the rest is torn down.
    delete std::exchange(m_fileCamera, nullptr);
    // Releases are played before the devices stop; the camera's keys persist, but the sound keys
    // are dropped below, so theirs must be played now.
    play(m_cameraInput, m_cameraKeys.releaseAll());
    if (m_soundKeys) play(m_microphoneInput, m_soundKeys->releaseAll());
    if (m_camera) m_camera->stop();
    if (m_audio) m_audio->stop();
    // The capture session is deleted before the sink and the camera it refers to.
    delete std::exchange(m_capture, nullptr);
    delete std::exchange(m_sink, nullptr);
    delete std::exchange(m_camera, nullptr);
    delete std::exchange(m_audio, nullptr);
    // The stream came from m_audio and is only forgotten here.
    m_audioStream = nullptr;
    m_soundKeys.reset();
    m_picture = {};
    m_source = Source::None;
    hide();
}

void MovementPanel::play(ComputerKeyboardBackend* input, const std::vector<ShortMessage>& messages) {
    for (const ShortMessage m : messages) input->play(m);
}

void MovementPanel::setZoneFromDrag(QRectF shown) {
    const bool two = m_cameraKeys.twoHands();
    // In two-hand mode, a drag whose centre lies in the right half of the shown picture sets the
    // right hand's zone; otherwise it sets the left hand's zone.
    const int hand = two && shown.center().x() >= 0.5 ? 1 : 0;
    const Zone zone{shown.left(), shown.top(), shown.right(), shown.bottom()};
    m_cameraKeys.setZone(hand, zone);
    // The zone is read back from CameraKeys before saving, so what is stored is what the keys
    // kept, under the same key the constructor loads.
    QSettings().setValue(QStringLiteral("input/cameraZone%1").arg(two ? 1 + hand : 0),
                         zoneText(m_cameraKeys.zone(hand)));
    m_view->update();
}

void MovementPanel::takeGrey(const std::uint8_t* grey, int width, int height, int stride, double seconds) {
    // Hands are refreshed before the frame so it is judged in the current mode, and any messages
    // from the change are played first.
    if (handsAndSplit) {
        const auto [two, split] = handsAndSplit();
        play(m_cameraInput, m_cameraKeys.setHands(two, split));
    }
    play(m_cameraInput, m_cameraKeys.frame(grey, width, height, stride, seconds));
    // The picture for the player, a few times a second: after the press, so it never delays one.
    if (seconds - m_pictureShown >= 0.05 || seconds < m_pictureShown) {
        m_pictureShown = seconds;
        // The QImage only wraps the caller's bytes; scaling makes a new image, so m_picture does
        // not depend on the buffer after return.
        m_picture = QImage(grey, width, height, stride, QImage::Format_Grayscale8)
                        .scaled(kShownWidth, kShownHeight)
                        .mirrored(true, false);
    }
}

void MovementPanel::takeFrame(const QVideoFrame& source) {
    // Time is taken on arrival, before any conversion, so slow formats do not shift the timestamp.
    const double seconds = now();
    // A copy of the frame is mapped; the source frame is const.
    QVideoFrame frame(source);
    if (!frame.isValid() || !frame.map(QVideoFrame::ReadOnly)) return;
    const int w = frame.width(), h = frame.height();
    switch (frame.pixelFormat()) {
    // The formats whose first plane is the grey picture itself.
    case QVideoFrameFormat::Format_NV12:
    case QVideoFrameFormat::Format_NV21:
    case QVideoFrameFormat::Format_YUV420P:
    case QVideoFrameFormat::Format_YUV422P:
    case QVideoFrameFormat::Format_YV12:
    case QVideoFrameFormat::Format_IMC1:
    case QVideoFrameFormat::Format_IMC2:
    case QVideoFrameFormat::Format_IMC3:
    case QVideoFrameFormat::Format_IMC4:
    // No copy is made here: the first plane is read in place with its own line stride.
    case QVideoFrameFormat::Format_Y8: takeGrey(frame.bits(0), w, h, frame.bytesPerLine(0), seconds); break;
    // Grey in every other byte.
    case QVideoFrameFormat::Format_YUYV:
    case QVideoFrameFormat::Format_UYVY: {
        // YUYV has grey at even bytes and UYVY at odd ones, so the offset picks the right byte of
        // each pair.
        const int offset = frame.pixelFormat() == QVideoFrameFormat::Format_UYVY ? 1 : 0;
        // The grey is packed into m_grey with a stride equal to the width, and the buffer is
        // reused from frame to frame.
        m_grey.resize(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y) {
            const uchar* row = frame.bits(0) + std::size_t(y) * std::size_t(frame.bytesPerLine(0));
            for (int x = 0; x < w; ++x) m_grey[std::size_t(y) * std::size_t(w) + std::size_t(x)] = row[2 * x + offset];
        }
        takeGrey(m_grey.data(), w, h, w, seconds);
        break;
    }
    default: {
        // The frame is unmapped before toImage and the case returns early, so the unmap after the
        // switch never runs twice.
        frame.unmap();
        const QImage grey = frame.toImage().convertToFormat(QImage::Format_Grayscale8);
        if (!grey.isNull()) takeGrey(grey.constBits(), grey.width(), grey.height(), int(grey.bytesPerLine()), seconds);
        return;
    }
    }
    frame.unmap();
}

void MovementPanel::takeSound(const float* samples, int count, double sampleRate, double seconds) {
    // Sound keys are rebuilt when none exist or the rate changes, for example a test feeding 44.1
    // kHz after a 48 kHz device, and they get the current sensitivity again.
    if (!m_soundKeys || sampleRate != m_soundRate) {
        m_soundRate = sampleRate;
        m_soundKeys = std::make_unique<SoundKeys>(sampleRate);
        showSensitivity();
    }
    // Unlike the camera's, the result of the sound keys' setHands is not played.
    if (handsAndSplit) {
        const auto [two, split] = handsAndSplit();
        m_soundKeys->setHands(two, split);
    }
    const std::vector<ShortMessage> messages = m_soundKeys->samples(samples, count, seconds);
    play(m_microphoneInput, messages);
}

void MovementPanel::readSound() {
    if (!m_audioStream || !m_audio) return;
    const QByteArray bytes = m_audioStream->readAll();
    const QAudioFormat format = m_audio->format();
    const int frameBytes = format.bytesPerFrame();
    if (frameBytes <= 0 || bytes.isEmpty()) return;
    // Only whole frames are used; any trailing partial frame's bytes are dropped with this read.
    const int frames = int(bytes.size() / frameBytes);
    m_sound.resize(std::size_t(frames));
    // The first channel, as samples from -1 to 1, whatever the device gives.
    for (int i = 0; i < frames; ++i) {
        // Each frame begins with the first channel's sample, so reading at the frame start takes
        // the first channel.
        const char* at = bytes.constData() + std::ptrdiff_t(i) * frameBytes;
        float value = 0;
        switch (format.sampleFormat()) {
        case QAudioFormat::Float: std::memcpy(&value, at, sizeof value); break;
        case QAudioFormat::Int16: {
            std::int16_t v;
            std::memcpy(&v, at, sizeof v);
            // Dividing by 32768 maps -32768 to -1.0 and 32767 to just under 1.
            value = float(v) / 32768.0f;
            break;
        }
        case QAudioFormat::Int32: {
            std::int32_t v;
            std::memcpy(&v, at, sizeof v);
            value = float(double(v) / 2147483648.0);
            break;
        }
        // Unsigned 8-bit is centred on 128: 0 gives -1.0, 128 gives 0 and 255 gives about 0.992.
        // Other formats give silence.
        case QAudioFormat::UInt8: value = (float(std::uint8_t(*at)) - 128.0f) / 128.0f; break;
        default: break;
        }
        m_sound[std::size_t(i)] = value;
    }
    // The block ended as it arrived.
    takeSound(m_sound.data(), frames, m_soundRate, now() - frames / std::max(1.0, m_soundRate));
}

}  // namespace brv
