// Message boxes of the alarm clock. Every question and notice goes through a Prompter so
// that the windows can be driven without a person: the program uses QtPrompter, tests
// hand in one that answers from a script and keeps what was asked.
#pragma once

#include <QString>

class QWidget;

namespace dawnbell {

enum class Buttons { Ok, YesNo };
enum class Icon { None, Information, Exclamation, Critical, Question };
enum class Answer { Ok, Yes, No };

class Prompter {
public:
    virtual ~Prompter() = default;
    virtual Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) = 0;
};

// Modal QMessageBox; window events keep being delivered while it is open.
class QtPrompter final : public Prompter {
public:
    Answer ask(QWidget* parent, const QString& title, const QString& text, Buttons buttons, Icon icon) override;
};

// The title of the boxes that have no title of their own.
inline const QString kAppTitle = QStringLiteral("Quillon Dawnbell");

}  // namespace dawnbell
