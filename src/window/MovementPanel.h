#pragma once

#include "performance/MovementKeys.h"

#include <QImage>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QAudioSource;
class QCamera;
class QIODevice;
class QLabel;
class QMediaCaptureSession;
class QPushButton;
class QSlider;
class QVideoFrame;
class QVideoSink;

namespace brv {

class ComputerKeyboardBackend;
class MidiSystem;

// The set-up of the camera or the microphone as the input, shown while one of them is chosen:
// the picture with its zones (drag on it to mark one), a meter with the line a movement or a sound
// must pass, the sensitivity and "Calibrate". The camera and the microphone are open only while
// their input is chosen; nothing seen or heard is kept beyond the last picture shown, or sent.
class MovementPanel : public QWidget {
public:
    // Adds the camera's and the microphone's inputs to `midi`, after its other inputs.
    MovementPanel(MidiSystem& midi, QWidget* parent);
    ~MovementPanel() override;

    // The hand mode and split note the keys are made for.
    std::function<std::pair<bool, int>()> handsAndSplit;
    // The input chosen now: the camera or the microphone opens if it is one of them, else both close.
    void setInput(const std::string& name);
    void setLook(double scale);

    // A picture in grey, or a block of sound, as the devices hand them in (and tests, with their own).
    void takeGrey(const std::uint8_t* grey, int width, int height, int stride, double seconds);
    void takeSound(const float* samples, int count, double sampleRate, double seconds);
    const QImage& picture() const { return m_picture; }

    static double now();

private:
    enum class Source { None, Camera, Microphone };
    void open(Source source);
    void close();
    void takeFrame(const QVideoFrame& frame);
    bool openFileCamera(const QString& path);
    void readSound();
    void play(ComputerKeyboardBackend* input, const std::vector<ShortMessage>& messages);
    void setZoneFromDrag(QRectF shown);
    void say(const QString& text);
    void calibrate();
    void showSensitivity();

    class PictureView* m_view = nullptr;
    class LevelMeter* m_meter = nullptr;
    QLabel* m_caption = nullptr;
    QLabel* m_status = nullptr;
    QSlider* m_sensitivity = nullptr;
    QPushButton* m_calibrate = nullptr;
    ComputerKeyboardBackend* m_cameraInput = nullptr;      // owned by the MIDI layer
    ComputerKeyboardBackend* m_microphoneInput = nullptr;  // owned by the MIDI layer

    Source m_source = Source::None;
    CameraKeys m_cameraKeys;
    std::unique_ptr<SoundKeys> m_soundKeys;
    double m_soundRate = 0;
    QCamera* m_camera = nullptr;
    QMediaCaptureSession* m_capture = nullptr;
    QVideoSink* m_sink = nullptr;
    QAudioSource* m_audio = nullptr;
    QIODevice* m_audioStream = nullptr;
    class QTimer* m_fileCamera = nullptr;  // a camera played from a file, for trying and showing the set-up
    std::vector<std::uint8_t> m_grey;      // a picture's grey, where the camera's format has it spread out
    std::vector<float> m_sound;
    QImage m_picture;  // the last picture, small and mirrored, for the player to see; never stored
    double m_pictureShown = 0;
    bool m_wasCalibrating = false;

    friend class PictureView;
    friend class LevelMeter;
};

}  // namespace brv
