/*
 * A dialog for choosing which consecutive run of voices each hand plays, and the split note. It
 * lists the piece's voice facts in a table with a range bar and a Listen button per voice. It also
 * has spin boxes for the two runs and the split, a keyboard strip painted with each hand's span,
 * and an advice line. Each spin-box change runs showChoice, which reads choice() and recolours the
 * table, bars and keyboard; setChoice silences the boxes while filling them so that happens once.
 * Start values come from the settings in force when two hands are chosen, else from suggestHands.
 */
#include "HandChooser.h"

#include "score/VoiceNames.h"

#include "score/NoteCodes.h"
#include "score/TextHelpers.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace brv {
namespace {

// The hands' colours, as the keyboard strip shows them.
const QColor kRightColour(0xf2, 0x8c, 0x28), kLeftColour(0x2f, 0x78, 0xd0);
// The 88 keys drawn; RangeBar clamps notes outside them to the ends.
constexpr int kLowKey = 21, kHighKey = 108;  // A0 to C8

// True for the five black pitch classes counting C as 0; meant for note numbers of 0 or more.
bool isBlack(int note) {
    const int n = note % 12;
    return n == 1 || n == 3 || n == 6 || n == 8 || n == 10;
}

// A voice's range on a thin keyboard line.
class RangeBar : public QWidget {
public:
    // A lowest below 0 marks a voice with no notes, and then only the grey line is drawn.
    RangeBar(int lowest, int highest, QWidget* parent) : QWidget(parent), m_lowest(lowest), m_highest(highest) {
        setMinimumSize(120, 14);
    }
    void setColour(QColor colour) {
        m_colour = colour;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // A 2-pixel grey line, inset 2 pixels from each side.
        const QRectF line(2, height() / 2.0 - 1, width() - 4, 2);
        p.fillRect(line, QColor(0xc8, 0xc8, 0xc8));
        if (m_lowest < 0) return;
        auto x = [&](int note) {
            // Maps a note linearly from A0 at the line's left end to C8 at its right; note 60
            // lands (60 - 21) / 87 of the way along.
            return line.left() + line.width() * (std::clamp(note, kLowKey, kHighKey) - kLowKey) / (kHighKey - kLowKey);
        };
        // At least 3 pixels wide, so a voice of a single note still shows.
        p.fillRect(QRectF(x(m_lowest), 2, std::max(3.0, x(m_highest) - x(m_lowest)), height() - 4), m_colour);
    }

private:
    int m_lowest, m_highest;
    QColor m_colour = QColor(0x90, 0x90, 0x90);
};

// The voice number at the start of a hand's text, such as 3 from "3-5", passed through roundToInt
// with bounds 0 and kMaxVoice and never below 0; 0 stands for no voice.
int firstOf(const std::string& answer) { return std::max(0, roundToInt(leadingNumber(answer), 0, kMaxVoice)); }
// The number after the first dash, or the first number when there is no dash: "3-5" gives 5 and
// "4" gives 4.
int lastOf(const std::string& answer) {
    const auto dash = answer.find('-');
    return dash == std::string::npos ? firstOf(answer) : firstOf(answer.substr(dash + 1));
}

}  // namespace

// The keyboard with each hand's voices' span in its colour and the split between them.
class KeyboardRanges : public QWidget {
public:
    explicit KeyboardRanges(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("HandsKeyboard"));
        setMinimumSize(520, 56);
    }
    // A low of -1 leaves that hand uncoloured, and a split of -1 draws no split line.
    void show(int rightLow, int rightHigh, int leftLow, int leftHigh, int split) {
        m_right = {rightLow, rightHigh};
        m_left = {leftLow, leftHigh};
        m_split = split;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        int whites = 0;
        // Only white keys take width (52 of them from A0 to C8); black keys are drawn over their
        // edges in a second pass.
        for (int n = kLowKey; n <= kHighKey; ++n) whites += !isBlack(n);
        const double w = double(width() - 2) / whites;
        const double h = height() - 14;
        auto in = [](std::pair<int, int> range, int n) {
            return range.first >= 0 && n >= range.first && n <= range.second;
        };
        auto colour = [&](int n, QColor idle) {
            if (in(m_right, n)) return kRightColour;
            if (in(m_left, n)) return kLeftColour;
            return idle;
        };
        double x = 1;
        std::vector<std::pair<double, int>> blacks;
        double splitX = -1;
        for (int n = kLowKey; n <= kHighKey; ++n) {
            if (isBlack(n)) {
                // A black key is centred on the right edge of the white key before it, 0.6 of a
                // white key wide and 0.6 as tall, and drawn after all white keys so it lies on
                // top.
                blacks.push_back({x - w * 0.3, n});
            } else {
                p.setPen(QColor(0x70, 0x70, 0x70));
                p.setBrush(colour(n, Qt::white));
                p.drawRect(QRectF(x, 0, w, h));
                x += w;
            }
            // x is taken after key n is handled, so the line falls just right of a white split
            // note and through the middle of a black one, matching "keys above".
            if (n == m_split) splitX = x;
        }
        for (const auto& [bx, n] : blacks) {
            p.setPen(QColor(0x20, 0x20, 0x20));
            // A coloured black key is darkened by a factor of 130 so it stays apart from the same
            // hand's white keys; 100 leaves an uncoloured one unchanged.
            p.setBrush(colour(n, QColor(0x22, 0x22, 0x22)).darker(in(m_right, n) || in(m_left, n) ? 130 : 100));
            p.drawRect(QRectF(bx, 0, w * 0.6, h * 0.6));
        }
        if (splitX >= 0) {
            p.setPen(QPen(QColor(0xc0, 0x20, 0x20), 3));
            p.drawLine(QPointF(splitX, 0), QPointF(splitX, h + 12));
        }
    }

private:
    std::pair<int, int> m_right{-1, -1}, m_left{-1, -1};
    int m_split = -1;
};

HandChooser::HandChooser(Session& session, QWidget* parent)
    : QDialog(parent), m_session(session), m_facts(session.voiceFactsOfPiece()) {
    setObjectName(QStringLiteral("HandChooser"));
    setWindowTitle(QStringLiteral("Choose hands"));
    auto* layout = new QVBoxLayout(this);

    // Seven columns: five text cells, the range bar and the Listen button.
    m_table = new QTableWidget(int(m_facts.size()), 7, this);
    m_table->setObjectName(QStringLiteral("Voices"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Voice"), QStringLiteral("Name"), QStringLiteral("Lowest"),
                                        QStringLiteral("Highest"), QStringLiteral("Notes"), QStringLiteral("Range"),
                                        QStringLiteral("")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < int(m_facts.size()); ++row) {
        const VoiceFact& f = m_facts[std::size_t(row)];
        auto note = [](int n) { return n < 0 ? QStringLiteral("-") : QString::fromStdString(playerNoteName(n)); };
        const QString cells[] = {QString::number(f.number),
                                 f.name.empty() ? QStringLiteral("(no name)") : QString::fromStdString(f.name),
                                 note(f.lowest), note(f.highest), QString::number(f.notes)};
        for (int column = 0; column < 5; ++column) m_table->setItem(row, column, new QTableWidgetItem(cells[column]));
        m_table->setCellWidget(row, 5, new RangeBar(f.lowest, f.highest, m_table));
        auto* listen = new QPushButton(QStringLiteral("Listen"), m_table);
        listen->setObjectName(QStringLiteral("Listen%1").arg(f.number));
        listen->setEnabled(f.notes > 0);
        // A single voice is heard by passing its number as both first and last.
        connect(listen, &QPushButton::clicked, this, [this, n = f.number] { this->listen(n, n); });
        m_table->setCellWidget(row, 6, listen);
        m_table->setRowHidden(row, f.notes == 0);  // a voice with nothing to play is no choice
    }
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_table->resizeColumnsToContents();
    // The table's height grows 30 pixels per voice, up to 360.
    m_table->setMinimumSize(640, std::min(360, 40 + 30 * int(m_facts.size())));
    layout->addWidget(m_table);

    auto* hands = new QGridLayout;
    auto spin = [&](const char* name, int maximum) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QString::fromUtf8(name));
        box->setRange(0, maximum);
        // A value of 0 shows as "none" and means the hand has no voices.
        box->setSpecialValueText(QStringLiteral("none"));
        connect(box, &QSpinBox::valueChanged, this, [this] { showChoice(); });
        return box;
    };
    // At least 1, so the voice boxes have a range even when the piece has no voices.
    const int voices = std::max(1, int(m_facts.size()));
    m_rightFirst = spin("RightFirst", voices);
    m_rightLast = spin("RightLast", voices);
    m_leftFirst = spin("LeftFirst", voices);
    m_leftLast = spin("LeftLast", voices);
    m_split = spin("SplitNote", 127);
    // The split box drops the "none" text, since 0 is a note number like any other.
    m_split->setSpecialValueText({});
    m_splitName = new QLabel(this);
    m_splitName->setObjectName(QStringLiteral("SplitName"));
    auto* listenRight = new QPushButton(QStringLiteral("Listen to the right hand"), this);
    listenRight->setObjectName(QStringLiteral("ListenRight"));
    auto* listenLeft = new QPushButton(QStringLiteral("Listen to the left hand"), this);
    listenLeft->setObjectName(QStringLiteral("ListenLeft"));
    connect(listenRight, &QPushButton::clicked, this,
            [this] { listen(m_rightFirst->value(), std::max(m_rightFirst->value(), m_rightLast->value())); });
    connect(listenLeft, &QPushButton::clicked, this,
            [this] { listen(m_leftFirst->value(), std::max(m_leftFirst->value(), m_leftLast->value())); });
    auto* rightLabel = new QLabel(QStringLiteral("Right hand: voices"), this);
    QPalette rightPalette = rightLabel->palette();
    rightPalette.setColor(QPalette::WindowText, kRightColour.darker(130));
    rightLabel->setPalette(rightPalette);
    auto* leftLabel = new QLabel(QStringLiteral("Left hand: voices"), this);
    QPalette leftPalette = leftLabel->palette();
    leftPalette.setColor(QPalette::WindowText, kLeftColour);
    leftLabel->setPalette(leftPalette);
    hands->addWidget(rightLabel, 0, 0);
    hands->addWidget(m_rightFirst, 0, 1);
    hands->addWidget(new QLabel(QStringLiteral("to"), this), 0, 2);
    hands->addWidget(m_rightLast, 0, 3);
    hands->addWidget(listenRight, 0, 4);
    hands->addWidget(leftLabel, 1, 0);
    hands->addWidget(m_leftFirst, 1, 1);
    hands->addWidget(new QLabel(QStringLiteral("to"), this), 1, 2);
    hands->addWidget(m_leftLast, 1, 3);
    hands->addWidget(listenLeft, 1, 4);
    hands->addWidget(new QLabel(QStringLiteral("Split note: keys above"), this), 2, 0);
    hands->addWidget(m_split, 2, 1);
    hands->addWidget(m_splitName, 2, 2, 1, 2);
    layout->addLayout(hands);

    m_keyboard = new KeyboardRanges(this);
    layout->addWidget(m_keyboard);
    m_advice = new QLabel(this);
    m_advice->setObjectName(QStringLiteral("Advice"));
    m_advice->setWordWrap(true);
    layout->addWidget(m_advice);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* suggestButton = buttons->addButton(QStringLiteral("Suggest"), QDialogButtonBox::ActionRole);
    suggestButton->setObjectName(QStringLiteral("Suggest"));
    auto* stop = buttons->addButton(QStringLiteral("Stop"), QDialogButtonBox::ActionRole);
    stop->setObjectName(QStringLiteral("StopListening"));
    connect(suggestButton, &QPushButton::clicked, this, [this] { suggest(); });
    connect(stop, &QPushButton::clicked, this, [this] { m_session.stopListening(); });
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The hands in force where two hands are chosen, else the suggestion.
    const PieceSettings& settings = session.piece().settings;
    if (session.choices().twoHands) {
        HandChoice current;
        current.rightFirst = firstOf(settings.RightHandVoices);
        current.rightLast = lastOf(settings.RightHandVoices);
        current.leftFirst = firstOf(settings.LeftHandVoices);
        current.leftLast = lastOf(settings.LeftHandVoices);
        // The split text's leading number is kept in 0..127 so it fits the spin box.
        current.splitNote = std::clamp(roundToInt(leadingNumber(settings.SplitNoteText), 0, 127), 0, 127);
        setChoice(current);
        m_advice->setText(QStringLiteral("The hands in force. \"Suggest\" proposes hands for this piece."));
    } else {
        suggest();
    }
}

// Stops any listening still going when the dialog is destroyed.
HandChooser::~HandChooser() { m_session.stopListening(); }

// A first of 0 gives the empty run 0 to 0. Otherwise the last is at least the first, so right 3 to
// 1 reads as 3 to 3.
HandChoice HandChooser::choice() const {
    HandChoice c;
    auto range = [](QSpinBox* first, QSpinBox* last, int& from, int& to) {
        from = first->value();
        to = from == 0 ? 0 : std::max(from, last->value());
    };
    range(m_rightFirst, m_rightLast, c.rightFirst, c.rightLast);
    range(m_leftFirst, m_leftLast, c.leftFirst, c.leftLast);
    c.splitNote = m_split->value();
    return c;
}

void HandChooser::setChoice(const HandChoice& c) {
    // Signals are blocked so filling five boxes does not run showChoice five times on half-set
    // values; it runs once at the end.
    for (QSpinBox* box : {m_rightFirst, m_rightLast, m_leftFirst, m_leftLast, m_split}) box->blockSignals(true);
    m_rightFirst->setValue(c.rightFirst);
    m_rightLast->setValue(c.rightLast);
    m_leftFirst->setValue(c.leftFirst);
    m_leftLast->setValue(c.leftLast);
    m_split->setValue(c.splitNote);
    for (QSpinBox* box : {m_rightFirst, m_rightLast, m_leftFirst, m_leftLast, m_split}) box->blockSignals(false);
    showChoice();
}

void HandChooser::suggest() {
    const HandSuggestion s = suggestHands(m_facts);
    setChoice(s.choice);
    QString text = QString::fromStdString(s.how);
    // When the best split is not two consecutive runs, the explanation of the nearest choice is
    // appended to the suggestion's own text.
    if (!s.exact) {
        text += QStringLiteral(" Each hand takes one run of consecutive voices, and the best choice is not two "
                               "such runs: this is the nearest that is.");
    }
    m_advice->setText(text);
}

void HandChooser::showChoice() {
    const HandChoice c = choice();
    // Start values for min and max; a hand with no playing voice keeps a high of -1 and goes to
    // the keyboard with low -1, so it is left uncoloured.
    int rightLow = 128, rightHigh = -1, leftLow = 128, leftHigh = -1;
    for (int row = 0; row < int(m_facts.size()); ++row) {
        const VoiceFact& f = m_facts[std::size_t(row)];
        const bool right = f.number >= c.rightFirst && f.number <= c.rightLast && c.rightFirst > 0;
        // A voice inside both runs counts for the right hand only.
        const bool left = !right && f.number >= c.leftFirst && f.number <= c.leftLast && c.leftFirst > 0;
        const QColor colour = right ? kRightColour : left ? kLeftColour : QColor(0x90, 0x90, 0x90);
        for (int column = 0; column < 5; ++column) {
            if (QTableWidgetItem* item = m_table->item(row, column))
                item->setBackground(right || left ? QColor(colour.red(), colour.green(), colour.blue(), 60)
                                                  : QColor(Qt::transparent));
        }
        if (auto* bar = dynamic_cast<RangeBar*>(m_table->cellWidget(row, 5))) bar->setColour(colour);
        // Voices with no notes are still coloured but add nothing to a hand's span.
        if (f.notes == 0) continue;
        if (right) {
            rightLow = std::min(rightLow, f.lowest);
            rightHigh = std::max(rightHigh, f.highest);
        } else if (left) {
            leftLow = std::min(leftLow, f.lowest);
            leftHigh = std::max(leftHigh, f.highest);
        }
    }
    m_splitName->setText(QString::fromStdString(playerNoteName(c.splitNote)) +
                         QStringLiteral(" (right hand above it)"));
    m_keyboard->show(rightHigh >= 0 ? rightLow : -1, rightHigh, leftHigh >= 0 ? leftLow : -1, leftHigh, c.splitNote);
}

void HandChooser::listen(int first, int last) {
    // A first of 0 means no voice is chosen, so nothing is played.
    if (first <= 0) return;
    m_session.listen(first, last);
}

}  // namespace brv
