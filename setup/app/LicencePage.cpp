/*
 * Builds the licence dialog entirely in its constructor: the text comes from the pack, and the
 * signals alone drive the page afterwards. The caller learns the user's choice from the code
 * passed to done().
 */
#include "setup/app/LicencePage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <vector>

#include "coms/pack/PackFile.h"
#include "setup/app/PageLayout.h"
#include "setup/app/Pages.h"
#include "setup/params/InstallState.h"

namespace setup {

LicencePage::LicencePage(const InstallState& state, coms::PackFile& pack, QWidget* parent)
    : QDialog(parent),
      text_(new QPlainTextEdit(this)),
      agree_(new QCheckBox("I agree", this)),
      next_(new QPushButton("Next", this)),
      cancel_(new QPushButton("Cancel", this)) {
    preparePage(*this, 320, 201, QString::fromStdString(state.caption));
    text_->setReadOnly(true);
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    std::vector<uint8_t> licence;
    uint32_t count = 0;
    // count, not the vector's size, gives the length of the text. Without the entry the box stays
    // empty, yet the page can still be agreed to.
    if (pack.readEntry("license.txt", licence, count) != coms::kEntryNotFound)
        text_->setPlainText(QString::fromUtf8(reinterpret_cast<const char*>(licence.data()), count));
    // toggled fires only on a change, so the initial state has to match the unchecked box here.
    next_->setEnabled(false);
    next_->setDefault(true);

    connect(agree_, &QCheckBox::toggled, next_, &QPushButton::setEnabled);
    connect(next_, &QPushButton::clicked, this, [this] { done(kPageNext); });
    connect(cancel_, &QPushButton::clicked, this, [this] { done(kPageCancel); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(agree_);
    buttons->addStretch();
    buttons->addWidget(next_);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text_);
    layout->addLayout(buttons);
}

}  // namespace setup
