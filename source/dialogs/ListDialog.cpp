/*
 * Edits one configfilelist through a dialog whose constructor builds the controls and then fills
 * them from the section. List changes go through the ListModel of a list box, so the view hears of
 * them, while accept copies the remaining controls back. The move and remove commands take a
 * ListBoxState snapshot of the active list, run on it, then put its selection flags back into the
 * box. The section's editDirectories field decides which list is active. Section and last folder
 * are held by reference, so both have to outlive the dialog.
 */
#include "source/dialogs/ListDialog.h"

#include <QFileDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <algorithm>

#include "source/dialogs/DialogUnits.h"
#include "source/dialogs/PickerFolders.h"
#include "source/wildcard.h"

namespace source {

// The position of a text is the mode number that fillFromSection attaches to it and accept stores,
// so reordering the texts would change what a saved mode means.
const QStringList& playModeTexts() {
    static const QStringList texts = {"Random",
                                      "Play the file list",
                                      "Play selected directories",
                                      "Play a random directory",
                                      "Play 2 random directories",
                                      "Play 3 random directories",
                                      "Play 4 random directories",
                                      "Play 5 random directories",
                                      "Pick from all files randomly"};
    return texts;
}

namespace {

// Lines are at least 500 pixels wide, the list boxes' horizontal scroll extent.
class ListLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {std::max(size.width(), 500), size.height()};
    }
};

QListView* makeListBox(coms::StringList& list, QWidget* parent) {
    auto* box = new QListView(parent);
    // The box owns its model, but the model only refers to the list, which must outlive the box.
    box->setModel(new ListModel(list, box));
    box->setItemDelegate(new ListLineDelegate(box));
    // Every line has the same height: the view measures one, not a hundred thousand.
    box->setUniformItemSizes(true);
    // A click picks one line, shift-click a range, ctrl-click adds or takes one away.
    box->setSelectionMode(QAbstractItemView::ExtendedSelection);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    return box;
}

}  // namespace

// Flattens the selection's row ranges into flags; the result has one flag for each model row, also
// when nothing is selected.
std::vector<bool> selectedLines(const QListView* box) {
    std::vector<bool> selected(static_cast<size_t>(box->model()->rowCount()), false);
    for (const QItemSelectionRange& range : box->selectionModel()->selection())
        for (int row = range.top(); row <= range.bottom(); ++row)
            if (static_cast<size_t>(row) < selected.size()) selected[static_cast<size_t>(row)] = true;
    return selected;
}

// Joins neighbouring flags into ranges, so a large selection stays a few entries: flags 0,1,1,0,1
// become rows 1 to 2 and row 4.
void selectLines(QListView* box, const std::vector<bool>& selected) {
    QItemSelection selection;
    QAbstractItemModel* model = box->model();
    for (size_t row = 0; row < selected.size();) {
        if (!selected[row]) {
            ++row;
            continue;
        }
        size_t end = row;
        while (end + 1 < selected.size() && selected[end + 1]) ++end;
        selection.select(model->index(static_cast<int>(row), 0), model->index(static_cast<int>(end), 0));
        row = end + 1;
    }
    // Replaces the old selection as a whole; without set flags it leaves nothing selected.
    box->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

ListPickers ListPickers::system() {
    ListPickers pickers;
    // An explicit start folder wins; the remembered one is used only when the caller has none yet.
    pickers.folder = [](const QString& start) {
        QString chosen = QFileDialog::getExistingDirectory(nullptr, "select directory",
                                                           start.isEmpty() ? rememberedFolder(Picker::Folder) : start,
                                                           QFileDialog::ShowDirsOnly);
        rememberFolder(Picker::Folder, chosen);
        return chosen;
    };
    pickers.files = [](QWidget* owner, const FileFilter& filter) {
        // Qt spells a filter as "description (*.a *.b)".
        QString patterns = QString::fromStdString(filter.pattern).split(';', Qt::SkipEmptyParts).join(' ');
        QStringList chosen =
            QFileDialog::getOpenFileNames(owner, "Open File", rememberedFolder(Picker::Files),
                                          QString::fromStdString(filter.description) + " (" + patterns + ")");
        // A cancelled picker returns no files, and the remembered folder then stays as it was.
        if (!chosen.isEmpty()) rememberFolder(Picker::Files, QFileInfo(chosen.front()).absolutePath());
        return chosen;
    };
    return pickers;
}

ListDialog::ListDialog(configfilelist& section, const QString& caption, QString& lastFolder, QWidget* parent,
                       ListPickers pickers)
    : QDialog(parent), section_(section), lastFolder_(lastFolder), pickers_(std::move(pickers)) {
    // The controls must exist before fillFromSection writes to them.
    buildControls(caption);
    fillFromSection();
    setAcceptDrops(true);
}

// Every button gets the same size and follows the right edge; `follow` adds the vertical
// behaviour. A null handler leaves the click unconnected, for callers that connect it themselves.
QPushButton* ListDialog::addButton(const QString& text, int left, int top, void (ListDialog::*handler)(),
                                   unsigned follow) {
    auto* button = new QPushButton(text, this);
    // Enter presses the button that has the focus; OK stays the default otherwise.
    button->setAutoDefault(true);
    placement_->place(button, {left, top, 46, 14}, kMoveRight | follow);
    if (handler) connect(button, &QPushButton::clicked, this, handler);
    return button;
}

void ListDialog::buildControls(const QString& caption) {
    DialogUnits du = prepareDialog(this, caption, kWidth, kHeight);
    // Long paths want room: the dialog grows from its designed size, the list boxes with it.
    setMinimumSize(size());
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setSizeGripEnabled(true);
    // The shares follow the list box heights of 72 and 92 units: 72000 / 164 gives 439 thousandths
    // for the upper box. The placement has to exist before the first control is placed, addButton
    // included.
    placement_.emplace(du, 1000 * 72 / (72 + 92));
    GrowingPlacement& at = *placement_;

    enabled_ = new QCheckBox("Enable Pictue Show", this);
    at.place(enabled_, {7, 7, 100, 10});
    showPlayButtons_ = new QCheckBox("Show Play buttons", this);
    at.place(showPlayButtons_, {115, 7, 90, 10});
    // Hidden, yet still filled from the section and read by accept, so OK carries the stored
    // setting through.
    showPlayButtons_->hide();

    at.place(new QLabel("Maximum files to play", this), {7, 23, 80, 8});
    maxFiles_ = new QLineEdit(this);
    // Limits typing to digits, but an empty text and very long numbers pass as well; what they
    // mean is left to parseMaxFiles.
    maxFiles_->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), maxFiles_));
    at.place(maxFiles_, {88, 21, 40, 12});
    randomize_ = new QCheckBox("Randomize Order", this);
    at.place(randomize_, {140, 22, 78, 10});

    playMode_ = new QComboBox(this);
    at.place(playMode_, {7, 38, 210, 14}, kWiden);

    editDirectories_ = new QCheckBox("Edit Directory list", this);
    at.place(editDirectories_, {7, 58, 100, 10});
    includeSubfolders_ = new QCheckBox("Include subfolders", this);
    at.place(includeSubfolders_, {95, 58, 70, 10}, kMoveRight);
    directoryList_ = makeListBox(section_.directories, this);
    at.place(directoryList_, {7, 70, 158, 72}, kWiden | kGrowUpper);
    editFiles_ = new QCheckBox("EDIT File list", this);
    at.place(editFiles_, {7, 148, 100, 10}, kBelowUpper);
    fileList_ = makeListBox(section_.files, this);
    at.place(fileList_, {7, 160, 158, 92}, kWiden | kBelowUpper | kGrowLower);
    // The two boxes work as a pair of radio buttons. They listen to clicked, which setChecked does
    // not emit, so setEditDirectories can set both without calling itself again. Clicking the box
    // that is already ticked unticks it for a moment, and the handler ticks it again.
    connect(editDirectories_, &QCheckBox::clicked, this, [this] { setEditDirectories(true); });
    connect(editFiles_, &QCheckBox::clicked, this, [this] { setEditDirectories(false); });

    addButton("Add Directory", 171, 70, &ListDialog::addDirectory);
    addButton("Add Files", 171, 88, &ListDialog::addFiles);
    // The four move buttons differ only in the command they run, so each captures its own and
    // gives addButton no handler. They move down with the top of the file list, but act on
    // whichever list is active.
    const auto moveButton = [this](const QString& text, int top, Redrawn (*command)(ListBoxState&)) {
        connect(addButton(text, 171, top, nullptr, kBelowUpper), &QPushButton::clicked, this,
                [this, command] { runMove(command); });
    };
    moveButton("Top", 160, moveTop);
    moveButton("Up", 176, moveUp);
    moveButton("Down", 192, moveDown);
    moveButton("Bottom", 208, moveBottom);
    addButton("Remove", 171, 110, &ListDialog::removeSelectedEntries);
    addButton("Remove All", 171, 126, &ListDialog::removeAll);
    // The button ends at unit 252, level with the bottom of the file list (160 + 92), and both
    // edges move by the full height growth.
    QPushButton* ok = addButton("OK", 171, 238, &ListDialog::accept, kMoveToBottom);
    ok->setDefault(true);
}

void ListDialog::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    // Passes the total growth since the designed size, not the step since the last event, because
    // grow starts from the designed rectangles each time.
    placement_->grow(size() - minimumSize());
}

void ListDialog::fillFromSection() {
    enabled_->setChecked(section_.enabled != 0);
    showPlayButtons_->setChecked(section_.showPlayButtons != 0);
    randomize_->setChecked(section_.randomizeOrder != 0);
    includeSubfolders_->setChecked(section_.includeSubfolders != 0);
    maxFiles_->setText(QString::number(section_.maxFiles));
    playMode_->clear();
    // The mode number travels as item data, which accept reads back.
    for (int mode = 0; mode < playModeTexts().size(); ++mode) playMode_->addItem(playModeTexts()[mode], mode);
    // A stored mode outside the list shows as no choice, and accept then leaves the stored value
    // alone unless the user picks one.
    playMode_->setCurrentIndex(section_.playMode >= 0 && section_.playMode < playMode_->count() ? section_.playMode
                                                                                                : -1);

    std::vector<bool> selected(section_.directories.count(), false);
    // Stored indices may no longer fit the list. The cast turns a negative one such as -1 into a
    // huge number, so the single comparison drops it along with those past the end.
    for (size_t i = 0; i < section_.selectedCount(); ++i)
        if (static_cast<size_t>(section_.selectedDirs[i]) < selected.size())
            selected[static_cast<size_t>(section_.selectedDirs[i])] = true;
    selectLines(directoryList_, selected);
    // This also writes the field back: any value other than 1 becomes 0 as soon as the dialog
    // opens.
    setEditDirectories(section_.editDirectories == 1);
}

// Sets the field and the controls together, because activeBox reads the field while the user sees
// the boxes. The list box not being edited is disabled, though its entries can still grow through
// the add buttons and drops.
void ListDialog::setEditDirectories(bool directories) {
    section_.editDirectories = directories ? 1 : 0;
    editDirectories_->setChecked(directories);
    editFiles_->setChecked(!directories);
    directoryList_->setEnabled(directories);
    fileList_->setEnabled(!directories);
}

QListView* ListDialog::activeBox() const { return section_.editDirectories == 1 ? directoryList_ : fileList_; }

// The unchecked cast holds because makeListBox gives both boxes a ListModel directly; putting a
// proxy model in between would break it.
ListModel* ListDialog::modelOf(QListView* box) { return static_cast<ListModel*>(box->model()); }

// The state points at the live list but holds its own copy of the selection, so a command's
// changes to the flags reach the box only through selectLines.
ListBoxState ListDialog::activeState() const {
    ListBoxState state;
    state.list = &section_.activeList();
    state.selected = selectedLines(activeBox());
    // Guarantees one flag per list entry, whatever row count the view reported.
    state.selected.resize(state.list->count(), false);
    return state;
}

void ListDialog::runMove(Redrawn (*command)(ListBoxState&)) {
    ListBoxState state = activeState();
    modelOf(activeBox())->move(state, command);
    // The view keeps its selection by row number and does not follow entries that changed places,
    // so the flags are set again after the command.
    selectLines(activeBox(), state.selected);
}

void ListDialog::removeSelectedEntries() {
    ListBoxState state = activeState();
    QListView* box = activeBox();
    ListModel* model = modelOf(box);
    // The answer is the first removed row. With rows 3 and 4 of ten removed, the old row 5 is now
    // row 3 and is scrolled to the top. With rows 8 and 9 removed, or nothing selected, the answer
    // equals the new count and the view is not scrolled.
    size_t scrollTo = model->removeSelectedLines(state);
    selectLines(box, state.selected);
    if (scrollTo < state.list->count())
        box->scrollTo(model->index(static_cast<int>(scrollTo)), QAbstractItemView::PositionAtTop);
}

void ListDialog::removeAll() {
    ListModel* model = modelOf(activeBox());
    if (model->rowCount() == 0) return;
    // Escape keeps list edits, so a whole list would be gone for good: ask first.
    const QString question = model->rowCount() == 1
                                 ? QString("Remove the one entry of this list?")
                                 : QString("Remove all %1 entries of this list?").arg(model->rowCount());
    // No is the default button, so pressing Enter by habit keeps the list.
    QMessageBox::StandardButton answer =
        QMessageBox::question(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    if (answer == QMessageBox::Yes) model->removeAll();
}

void ListDialog::addDirectory() {
    QString chosen = pickers_.folder(lastFolder_);
    // Cancelling returns an empty path and leaves both the list and the last folder unchanged.
    if (chosen.isEmpty()) return;
    lastFolder_ = chosen;
    appendDirectories({chosen});
}

void ListDialog::addFiles() {
    FileFilter filter = fileFilter(section_.extension(0), section_.extension(1), section_.extension(2));
    appendFiles(pickers_.files(this, filter));
}

// Shared by the picker and by drops. It adds to the directory list even while the file list is
// being edited.
void ListDialog::appendDirectories(const QStringList& folders) {
    ListModel* model = modelOf(directoryList_);
    int oldCount = model->rowCount();
    for (const QString& folder : folders) model->append(folder.toStdString());
    // The model may refuse a path, so the count shows whether anything was added; the first new
    // line is then brought to the top.
    if (model->rowCount() > oldCount)
        directoryList_->scrollTo(model->index(oldCount), QAbstractItemView::PositionAtTop);
}

void ListDialog::appendFiles(const QStringList& paths) {
    ListModel* model = modelOf(fileList_);
    for (const QString& path : paths) model->append(path.toStdString());
    // Unlike the directory list, this shows the last line, so the end of a long addition is in
    // view.
    if (model->rowCount()) fileList_->scrollTo(model->index(model->rowCount() - 1));
}

// Used on entering and again on dropping, so both apply the same test. Remote addresses and paths
// that are neither an existing folder nor an accepted file are left out.
ListDialog::Dropped ListDialog::droppedPaths(const QMimeData* data) const {
    Dropped dropped;
    if (!data || !data->hasUrls()) return dropped;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        QFileInfo info(url.toLocalFile());
        if (info.isDir())
            dropped.folders.append(info.absoluteFilePath());
        else if (info.isFile() && takesFile(info.fileName()))
            dropped.files.append(info.absoluteFilePath());
    }
    return dropped;
}

// One matching extension is enough: ".jpg" is tried as "*.jpg". Empty slots are skipped, and if
// all are empty every file is taken.
bool ListDialog::takesFile(const QString& name) const {
    bool anyFilter = false;
    for (size_t i = 0; i < configfilelist::kExtensionCount; ++i) {
        std::string_view extension = section_.extension(i);
        if (extension.empty()) continue;
        anyFilter = true;
        if (matchesWildcard("*" + std::string(extension), name.toStdString())) return true;
    }
    return !anyFilter;
}

void ListDialog::dragEnterEvent(QDragEnterEvent* event) {
    Dropped dropped = droppedPaths(event->mimeData());
    if (!dropped.folders.isEmpty() || !dropped.files.isEmpty()) event->acceptProposedAction();
}

// Moves follow only an accepted enter event, so the paths are not looked up on disk again for each
// mouse movement.
void ListDialog::dragMoveEvent(QDragMoveEvent* event) { event->acceptProposedAction(); }

void ListDialog::dropEvent(QDropEvent* event) {
    Dropped dropped = droppedPaths(event->mimeData());
    if (dropped.folders.isEmpty() && dropped.files.isEmpty()) return;
    appendDirectories(dropped.folders);
    appendFiles(dropped.files);
    event->acceptProposedAction();
}

// Finds a button by its visible text, so changing a label changes the key; the result is null when
// no button carries the text.
QPushButton* ListDialog::button(const QString& text) const {
    for (QPushButton* b : findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

void ListDialog::accept() {
    section_.enabled = enabled_->isChecked() ? 1 : 0;
    section_.showPlayButtons = showPlayButtons_->isChecked() ? 1 : 0;
    section_.randomizeOrder = randomize_->isChecked() ? 1 : 0;
    section_.includeSubfolders = includeSubfolders_->isChecked() ? 1 : 0;
    section_.maxFiles = parseMaxFiles(maxFiles_->text().toStdString());
    // Without a current item the section keeps the mode it had.
    if (playMode_->currentIndex() >= 0) section_.playMode = playMode_->currentData().toInt();
    // Unused slots hold -1. Rows 2 and 5 selected give 2, 5, then -1 in the rest; when more rows
    // are selected than there are slots, the lowest rows win.
    section_.selectedDirs.fill(-1);
    std::vector<bool> selected = selectedLines(directoryList_);
    size_t taken = 0;
    for (size_t i = 0; i < selected.size() && taken < configfilelist::kSelectedDirsCount; ++i)
        if (selected[i]) section_.selectedDirs[taken++] = static_cast<int32_t>(i);
    // Comes last, so the section is complete by the time the dialog reports that it was accepted.
    QDialog::accept();
}

}  // namespace source
