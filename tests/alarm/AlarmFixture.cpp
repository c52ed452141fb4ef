#include "AlarmFixture.h"

#include "alarm/forms/Form2.h"

namespace dawnbell::test {

void AlarmFixture::setAlarm(const char* hour, const char* minute, bool pm, bool on) {
    Form2* dialog = form->showForm2();
    dialog->Text1->setText(hour);
    dialog->Text2->setText(minute);
    (pm ? dialog->Option2 : dialog->Option1)->setChecked(true);
    dialog->Check1->setChecked(on);
    dialog->Command1->click();
}

}  // namespace dawnbell::test
