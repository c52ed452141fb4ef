/*
 * Shows a small editor for a multi-line note; posting copies the text into the shared AlarmState
 * and marks it as set, while Cancel closes without touching either.
 */
#include "alarm/forms/Form5.h"

#include <QCoreApplication>

#include "alarm/core/SettingText.h"
#include "alarm/forms/Form1.h"
#include "alarm/forms/Twips.h"

namespace dawnbell {

Form5::Form5(Form1& main) : main_(main) {
    setObjectName("Form5");
    setFont(designFont());
    setWindowTitle("To Do Message Editor");
    // At 15 twips to a pixel this is 289 by 161 pixels. The size is fixed because the controls sit
    // at fixed places with no layout to move them.
    setFixedSize(px(4335), px(2415));
    Text1 = placed<QPlainTextEdit>(this, "Text1", {120, 120, 4095, 1575});
    Text1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Command1 = placed<QPushButton>(this, "Command1", {240, 1800, 1815, 495}, "Post To Do Message");
    Command2 = placed<QPushButton>(this, "Command2", {2280, 1800, 1815, 495}, "Cancel");
    connect(Command1, &QPushButton::clicked, this, &Form5::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form5::Command2_Click);
    Form_Load();
}

void Form5::Form_Load() {
    std::string stored = main_.services().store.ReadSetting(SettingKey::ToDoMessage);
    if (!stored.empty()) Text1->setPlainText(QString::fromStdString(stored));
}

void Form5::Command1_Click() {
    AlarmState& s = main_.state();
    s.ToDoText = Text1->toPlainText().toStdString();
    QCoreApplication::processEvents();
    s.ToDoSet = true;
    main_.services().store.WriteSetting(SettingKey::ToDoText, joinLines(s.ToDoText));
    close();
}

void Form5::Command2_Click() { close(); }

}  // namespace dawnbell
