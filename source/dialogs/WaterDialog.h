// "Water Settings": the water section's dialog. OK takes both boxes and both sliders into the
// section; Cancel and Escape leave it as it was.
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QSlider>

#include "source/configwater.h"

namespace source {

class WaterDialog final : public QDialog {
    Q_OBJECT
public:
    WaterDialog(configwater& section, QWidget* parent);

    QCheckBox* randomColorBox() const { return randomColor_; }
    QCheckBox* waterRippleBox() const { return waterRipple_; }
    QSlider* animSpeedSlider() const { return animSpeed_; }
    QSlider* waterSizeSlider() const { return waterSize_; }

    void accept() override;

private:
    QSlider* makeSlider(int minimum, int maximum, int value);

    configwater& section_;
    QCheckBox* randomColor_;
    QCheckBox* waterRipple_;
    QSlider* animSpeed_;
    QSlider* waterSize_;
};

}  // namespace source
