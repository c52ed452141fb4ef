/*
 * Builds a question whose two buttons end exec() with Accepted or Rejected, the result its caller
 * tests.
 */
#include "setup/app/ConfirmBox.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "setup/app/PageLayout.h"

namespace setup {

ConfirmBox::ConfirmBox(const QString& caption, const QString& text, QWidget* parent)
    : QDialog(parent),
      label_(new QLabel(text, this)),
      ok_(new QPushButton("OK", this)),
      cancel_(new QPushButton("Cancel", this)) {
    preparePage(*this, 320, 140, caption);
    label_->setWordWrap(true);
    label_->setAlignment(Qt::AlignCenter);
    // The Enter key therefore confirms, while Escape rejects as Cancel does.
    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the buttons centred.
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    // The stretch factor gives the text all spare height.
    layout->addWidget(label_, 1);
    layout->addLayout(buttons);
}

}  // namespace setup
