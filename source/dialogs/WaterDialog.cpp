#include "source/dialogs/WaterDialog.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "source/dialogs/DialogUnits.h"

namespace source {

WaterDialog::WaterDialog(configwater& section, QWidget* parent) : QDialog(parent), section_(section) {
    DialogUnits du = prepareDialog(this, "Water Settings", 253, 120);
    du.place(new QGroupBox("Water Settings", this), 7, 4, 239, 110);

    randomColor_ = new QCheckBox("Random Color", this);
    randomColor_->setChecked(section.randomColor != 0);
    du.place(randomColor_, 17, 20, 70, 10);
    waterRipple_ = new QCheckBox("Water Ripple", this);
    waterRipple_->setChecked(section.waterRipple != 0);
    du.place(waterRipple_, 17, 36, 70, 10);

    du.place(new QGroupBox("Anim Speed", this), 95, 14, 143, 40);
    du.place(new QLabel("Slow", this), 101, 30, 22, 8);
    animSpeed_ = makeSlider(1, 100, section.animSpeed);
    du.place(animSpeed_, 123, 26, 88, 18);
    du.place(new QLabel("Fast", this), 214, 30, 20, 8);

    du.place(new QGroupBox("Water Size", this), 95, 62, 143, 40);
    du.place(new QLabel("Small", this), 101, 78, 22, 8);
    waterSize_ = makeSlider(configwater::kSmallestWaterSize, configwater::kLargestWaterSize, section.waterSize);
    du.place(waterSize_, 123, 74, 88, 18);
    du.place(new QLabel("Large", this), 214, 78, 22, 8);

    auto* ok = new QPushButton("OK", this);
    ok->setDefault(true);
    du.place(ok, 17, 66, 60, 14);
    auto* cancel = new QPushButton("Cancel", this);
    du.place(cancel, 17, 86, 60, 14);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

QSlider* WaterDialog::makeSlider(int minimum, int maximum, int value) {
    auto* slider = new QSlider(Qt::Horizontal, this);
    // The range must precede setValue: a new slider ends at 99 and would cut a water size of 120
    // down to that.
    slider->setRange(minimum, maximum);
    slider->setPageStep(10);
    slider->setSingleStep(1);
    slider->setTickPosition(QSlider::TicksBelow);
    slider->setTickInterval(10);
    slider->setValue(value);
    return slider;
}

void WaterDialog::accept() {
    section_.randomColor = randomColor_->isChecked() ? 1 : 0;
    section_.waterRipple = waterRipple_->isChecked() ? 1 : 0;
    section_.animSpeed = animSpeed_->value();
    section_.waterSize = waterSize_->value();
    QDialog::accept();
}

}  // namespace source
