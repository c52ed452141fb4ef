#include "source/dialogs/ListDialog.h"

#include <QFileDialog>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QScrollBar>

#include "source/dialogs/DialogUnits.h"

namespace source {

const QStringList& playModeTexts() {
    static const QStringList texts = {
        "Random", "Play the file list", "Play selected directories", "Play a random directory",
        "Play 2 random directories", "Play 3 random directories", "Play 4 random directories",
        "Play 5 random directories", "Pick from all files randomly"};
    return texts;
}

ListPickers ListPickers::system() {
    ListPickers pickers;
    pickers.folder = [](const QString& start) {
        return QFileDialog::getExistingDirectory(nullptr, "select directory", start, QFileDialog::ShowDirsOnly);
    };
    pickers.files = [](QWidget* owner, const FileFilter& filter) {
        // Qt spells a filter as "description (*.a *.b)".
        QString patterns = QString::fromStdString(filter.pattern).split(';', Qt::SkipEmptyParts).join(' ');
        return QFileDialog::getOpenFileNames(owner, "Open File", QString(),
                                             QString::fromStdString(filter.description) + " (" + patterns + ")");
    };
    return pickers;
}

ListDialog::ListDialog(configfilelist& section, const QString& caption, QString& lastFolder, QWidget* parent,
                       ListPickers pickers)
    : QDialog(parent), section_(section), lastFolder_(lastFolder), pickers_(std::move(pickers)) {
    buildControls(caption);
    fillFromSection();
}

QPushButton* ListDialog::addButton(const QString& text, int left, int top, void (ListDialog::*handler)()) {
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    DialogUnits(font()).place(button, left, top, 46, 14);
    if (handler) connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void ListDialog::buildControls(const QString& caption) {
    DialogUnits du = prepareDialog(this, caption, 224, 260);
    enabled_ = new QCheckBox("Enable Pictue Show", this);
    du.place(enabled_, 7, 7, 100, 10);
    showPlayButtons_ = new QCheckBox("Show Play buttons", this);
    du.place(showPlayButtons_, 115, 7, 90, 10);
    showPlayButtons_->hide();

    du.place(new QLabel("Maximum files to play", this), 7, 23, 80, 8);
    maxFiles_ = new QLineEdit(this);
    maxFiles_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), maxFiles_));
    du.place(maxFiles_, 88, 21, 40, 12);
    randomize_ = new QCheckBox("Randomize Order", this);
    du.place(randomize_, 140, 22, 78, 10);

    playMode_ = new QComboBox(this);
    du.place(playMode_, 7, 38, 210, 14);

    editDirectories_ = new QCheckBox("Edit Directory list", this);
    du.place(editDirectories_, 7, 58, 100, 10);
    directoryList_ = new QListWidget(this);
    du.place(directoryList_, 7, 70, 158, 72);
    editFiles_ = new QCheckBox("EDIT File list", this);
    du.place(editFiles_, 7, 148, 100, 10);
    fileList_ = new QListWidget(this);
    du.place(fileList_, 7, 160, 158, 92);
    for (QListWidget* box : {directoryList_, fileList_}) {
        box->setSelectionMode(QAbstractItemView::MultiSelection);
        box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    }
    connect(editDirectories_, &QCheckBox::clicked, this, [this] { setEditDirectories(true); });
    connect(editFiles_, &QCheckBox::clicked, this, [this] { setEditDirectories(false); });

    addButton("Add Directory", 171, 70, &ListDialog::addDirectory);
    addButton("Add Files", 171, 88, &ListDialog::addFiles);
    connect(addButton("Top", 171, 160, nullptr), &QPushButton::clicked, this, [this] { runMove(moveTop); });
    connect(addButton("Up", 171, 176, nullptr), &QPushButton::clicked, this, [this] { runMove(moveUp); });
    connect(addButton("Down", 171, 192, nullptr), &QPushButton::clicked, this, [this] { runMove(moveDown); });
    connect(addButton("Bottom", 171, 208, nullptr), &QPushButton::clicked, this, [this] { runMove(moveBottom); });
    addButton("Remove", 171, 110, &ListDialog::removeSelectedEntries);
    addButton("Remove All", 171, 126, &ListDialog::removeAll);
    QPushButton* ok = addButton("OK", 171, 238, &ListDialog::accept);
    ok->setDefault(true);
}

void ListDialog::fillFromSection() {
    enabled_->setChecked(section_.enabled != 0);
    showPlayButtons_->setChecked(section_.showPlayButtons != 0);
    randomize_->setChecked(section_.randomizeOrder != 0);
    maxFiles_->setText(QString::number(section_.maxFiles));
    playMode_->clear();
    for (int mode = 0; mode < playModeTexts().size(); ++mode) playMode_->addItem(playModeTexts()[mode], mode);
    playMode_->setCurrentIndex(section_.playMode >= 0 && section_.playMode < playMode_->count() ? section_.playMode : -1);

    for (size_t i = 0; i < section_.directories.count(); ++i)
        directoryList_->addItem(QString::fromStdString(numberedLine(i, section_.directories.entry(i))));
    for (size_t i = 0; i < section_.selectedCount(); ++i) {
        int line = section_.selectedDirs[i];
        if (line < directoryList_->count()) directoryList_->item(line)->setSelected(true);
    }
    for (size_t i = 0; i < section_.files.count(); ++i)
        fileList_->addItem(QString::fromStdString(numberedLine(i, section_.files.entry(i))));
    setEditDirectories(section_.editDirectories == 1);
}

void ListDialog::setEditDirectories(bool directories) {
    section_.editDirectories = directories ? 1 : 0;
    editDirectories_->setChecked(directories);
    editFiles_->setChecked(!directories);
    directoryList_->setEnabled(directories);
    fileList_->setEnabled(!directories);
}

QListWidget* ListDialog::activeBox() const { return section_.editDirectories == 1 ? directoryList_ : fileList_; }

ListBoxState ListDialog::activeState() const {
    ListBoxState state;
    state.list = &section_.activeList();
    QListWidget* box = activeBox();
    state.selected.assign(state.list->count(), false);
    for (int i = 0; i < box->count() && static_cast<size_t>(i) < state.selected.size(); ++i)
        state.selected[static_cast<size_t>(i)] = box->item(i)->isSelected();
    return state;
}

void ListDialog::redraw(QListWidget* box, const ListBoxState& state, Redrawn lines) {
    for (size_t i = lines.first; lines.any() && i <= lines.last; ++i)
        box->item(static_cast<int>(i))->setText(QString::fromStdString(numberedLine(i, state.list->entry(i))));
    for (size_t i = 0; i < state.selected.size(); ++i) box->item(static_cast<int>(i))->setSelected(state.selected[i]);
}

void ListDialog::runMove(Redrawn (*command)(ListBoxState&)) {
    ListBoxState state = activeState();
    Redrawn lines = command(state);
    redraw(activeBox(), state, lines);
}

void ListDialog::removeSelectedEntries() {
    ListBoxState state = activeState();
    QListWidget* box = activeBox();
    size_t scrollTo = removeSelected(state);
    while (static_cast<size_t>(box->count()) > state.list->count()) delete box->takeItem(box->count() - 1);
    redraw(box, state, {0, state.list->count() ? state.list->count() - 1 : 0});
    if (scrollTo < state.list->count()) box->scrollToItem(box->item(static_cast<int>(scrollTo)), QAbstractItemView::PositionAtTop);
}

void ListDialog::removeAll() {
    section_.activeList().clear();
    activeBox()->clear();
}

void ListDialog::appendLine(QListWidget* box, const coms::StringList& list) {
    size_t last = list.count() - 1;
    box->addItem(QString::fromStdString(numberedLine(last, list.entry(last))));
}

void ListDialog::addDirectory() {
    QString chosen = pickers_.folder(lastFolder_);
    if (chosen.isEmpty()) return;
    lastFolder_ = chosen;
    int oldCount = directoryList_->count();
    if (!section_.directories.append(chosen.toStdString())) return;
    appendLine(directoryList_, section_.directories);
    directoryList_->scrollToItem(directoryList_->item(oldCount), QAbstractItemView::PositionAtTop);
}

void ListDialog::addFiles() {
    FileFilter filter = fileFilter(section_.extension(0), section_.extension(1), section_.extension(2));
    const QStringList chosen = pickers_.files(this, filter);
    for (const QString& path : chosen)
        if (section_.files.append(path.toStdString())) appendLine(fileList_, section_.files);
    if (fileList_->count()) fileList_->scrollToItem(fileList_->item(fileList_->count() - 1));
}

QPushButton* ListDialog::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void ListDialog::accept() {
    section_.enabled = enabled_->isChecked() ? 1 : 0;
    section_.showPlayButtons = showPlayButtons_->isChecked() ? 1 : 0;
    section_.randomizeOrder = randomize_->isChecked() ? 1 : 0;
    section_.maxFiles = parseMaxFiles(maxFiles_->text().toStdString());
    if (playMode_->currentIndex() >= 0) section_.playMode = playMode_->currentData().toInt();
    section_.selectedDirs.fill(-1);
    size_t taken = 0;
    for (int i = 0; i < directoryList_->count() && taken < configfilelist::kSelectedDirsCount; ++i)
        if (directoryList_->item(i)->isSelected()) section_.selectedDirs[taken++] = i;
    QDialog::accept();
}

}  // namespace source
