#pragma once

#include "app/Session.h"

#include <QDialog>

#include <vector>

class QLabel;
class QSpinBox;
class QTableWidget;

namespace brv {

class KeyboardRanges;

// Options > "Choose hands ...": the piece's voices with their names, notes and ranges, each to be
// heard alone; a first and a last voice for each hand, a split note, and a suggestion. OK applies
// the choice as the prompts would; Cancel changes nothing.
class HandChooser : public QDialog {
public:
    HandChooser(Session& session, QWidget* parent);
    ~HandChooser() override;

    HandChoice choice() const;
    void setChoice(const HandChoice& choice);
    // "Suggest": the suggested hands and split, and what the suggestion went by.
    void suggest();

private:
    void showChoice();  // rows, keyboard picture and split-note name follow the spin boxes
    void listen(int first, int last);

    Session& m_session;
    std::vector<VoiceFact> m_facts;
    QTableWidget* m_table = nullptr;
    QSpinBox* m_rightFirst = nullptr;
    QSpinBox* m_rightLast = nullptr;
    QSpinBox* m_leftFirst = nullptr;
    QSpinBox* m_leftLast = nullptr;
    QSpinBox* m_split = nullptr;
    QLabel* m_splitName = nullptr;
    QLabel* m_advice = nullptr;
    KeyboardRanges* m_keyboard = nullptr;
};

}  // namespace brv
