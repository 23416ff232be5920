/*
 * Shows the files picked for sending as a horizontal row of tiles, with buttons to share, edit,
 * clear or send them again. The notifier passed in owns the selection: the strip changes it
 * through the notifier's methods and follows its changed signal to update visibility and texts. A
 * list model over the same notifier supplies the rows, and a delegate paints them and reports
 * clicks on the delete mark. Mouse and keyboard removal meet in removeRow, which checks the row
 * before the notifier is touched.
 */
#include "ui/chat/pending_files_strip.h"

#include "core/i18n/text_arg.h"
#include "core/i18n/text_direction.h"
#include "core/i18n/translations.h"
#include "core/lan/selected_sending_files_notifier.h"
#include "core/lan/send_outcome.h"
#include "ui/sending/pending_files_model.h"
#include "ui/views/icons.h"
#include "ui/views/list_view_accessible.h"
#include "ui/views/theme_colors.h"
#include "ui/views/thumbnail_loader.h"
#include "ui/views/thumbnails.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace qm {
namespace {

constexpr int kTile = 60;
constexpr int kTileWidth = 92;
constexpr int kNameHeight = 18;
// Passed to both the cache lookup and the load request in paint, so the lookup asks for the same
// picture that was loaded.
constexpr int kThumbnailDecodeWidth = 184;
constexpr int kDeleteSize = 18;

// The delete mark sits in the tile's trailing top corner.
QRect deleteRect(const QRect& tile, Qt::LayoutDirection direction) {
    // In a tile covering x 0 to 91 the mark covers 72 to 89; in right-to-left layouts it is
    // mirrored to 2 to 19.
    return QStyle::visualRect(direction, tile, QRect(tile.right() - kDeleteSize - 1, tile.top() + 2, kDeleteSize, kDeleteSize));
}

// Paints a tile per file: the picture for images (decoded off the application thread), else the
// kind's icon, above the file's name; the delete mark on the tile under the pointer.
class TileDelegate : public QStyledItemDelegate {
public:
    TileDelegate(QListView* view, std::function<void(int)> remove)
        : QStyledItemDelegate(view), view_(view), remove_(std::move(remove)) {}

    // The 6 extra pixels are a margin of 3 on every side, which paint and editorEvent take off
    // again to get the tile. The three places must change together.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {kTileWidth + 6, kTile + 6}; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const ThemeColors colors = themeColors(view_);
        const QRect tile = option.rect.adjusted(3, 3, -3, -3);
        // The painter is shared with the other rows of the view, so the fonts, pens and clip set
        // below must not outlast this tile.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        QPainterPath rounded;
        rounded.addRoundedRect(tile, 8, 8);
        painter->fillPath(rounded, colors.inputFill);
        // The cast holds because the list is given a PendingFilesModel directly; putting a proxy
        // model in between would break it.
        const auto* model = static_cast<const PendingFilesModel*>(index.model());
        const CrossFile& file = model->fileAt(index.row());
        // In a tile 60 high the picture takes rows 0 to 40 and the name rows 41 to 58.
        const QRect nameArea(tile.left() + 4, tile.bottom() - kNameHeight, tile.width() - 8, kNameHeight);
        const QRect pictureArea = tile.adjusted(0, 0, 0, -kNameHeight - 1);
        std::optional<QImage> picture;
        if (file.fileType == FileType::image && file.path) {
            // On a cache miss this pass starts the load and draws the kind's icon. The callback
            // repaints the viewport, and that later pass looks in the cache again.
            picture = ThumbnailLoader::instance().cachedFile(*file.path, kThumbnailDecodeWidth);
            if (!picture) {
                ThumbnailLoader::instance().loadFile(*file.path, kThumbnailDecodeWidth, view_,
                                                     [view = view_](const QImage&) { view->viewport()->update(); });
            }
        }
        // A null image takes the icon branch as well, so a picture without pixels still gets a
        // recognisable tile.
        if (picture && !picture->isNull()) {
            painter->setClipPath(rounded);
            // Scaled to cover the area, then cropped around the middle: a 200x100 picture for an
            // area of 92x41 becomes 92x46, and the copy starts 2 rows down.
            const QImage scaled = picture->scaled(pictureArea.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            painter->drawImage(pictureArea, scaled, QRect(QPoint((scaled.width() - pictureArea.width()) / 2,
                                                                 (scaled.height() - pictureArea.height()) / 2),
                                                          pictureArea.size()));
            // The clip ends here so that the frames and the delete mark below are not trimmed by
            // the tile's outline.
            painter->setClipping(false);
        } else {
            const int size = 26;
            painter->drawPixmap(QRect(pictureArea.center() - QPoint(size / 2, size / 2) + QPoint(0, 2), QSize(size, size)),
                                iconPixmap(fileTypeIcon(file.fileType), colors.muted, size, view_->devicePixelRatioF()));
        }
        if (file.notSent) {
            // Left from a send that did not deliver it: framed and labelled with why, in the
            // error colour, so it is not taken for a file that waits for the next send.
            painter->setBrush(withOpacity(colors.background, 0.8));
            painter->setPen(QPen(colors.error, 2));
            painter->drawRoundedRect(tile.adjusted(1, 1, -1, -1), 8, 8);
            QFont reason = option.font;
            reason.setPixelSize(10);
            reason.setBold(true);
            painter->setFont(reason);
            painter->setPen(colors.error);
            const QRect reasonArea = pictureArea.adjusted(4, 2, -4, 0);
            // The reason may wrap, so it is shortened to twice the area's width, about two lines'
            // worth: an area 84 wide allows 168 pixels of text.
            painter->drawText(reasonArea, Qt::AlignCenter | Qt::TextWordWrap,
                              QFontMetrics(reason).elidedText(sendOutcomeLabel(*file.notSent), Qt::ElideRight,
                                                              reasonArea.width() * 2));
        }
        // The name, its middle left out when too long so that the extension stays.
        QFont small = option.font;
        small.setPixelSize(11);
        painter->setFont(small);
        painter->setPen(colors.onBackground);
        // Shortened before isolateValue is applied, so whatever that adds is neither measured nor
        // cut out.
        const QString name = QFontMetrics(small).elidedText(selectedFileTitle(file), Qt::ElideMiddle, nameArea.width());
        painter->drawText(nameArea, Qt::AlignCenter, isolateValue(name));
        // Focus counts like hovering, so someone using the keyboard also sees which tile can be
        // removed.
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus)) {
            const QRect mark = deleteRect(tile, option.direction);
            painter->setBrush(colors.error);
            painter->setPen(Qt::NoPen);
            painter->drawEllipse(mark);
            // An inset of 3 on each side of the 18 pixel mark leaves 12, the size requested for
            // the icon.
            painter->drawPixmap(mark.adjusted(3, 3, -3, -3), iconPixmap(IconKind::close, Qt::white, kDeleteSize - 6,
                                                                          view_->devicePixelRatioF()));
        }
        // Drawn last so that the focus frame stays visible over the picture and over the frame of
        // an unsent file.
        if (option.state & QStyle::State_HasFocus) {
            painter->setBrush(Qt::NoBrush);
            painter->setPen(QPen(colors.primary, 2));
            painter->drawRoundedRect(tile, 8, 8);
        }
        painter->restore();
    }

    // Hit-tests the same rectangle that paint uses for the mark, by position alone, without asking
    // whether the mark is drawn. Returning false leaves the event to the view's normal handling.
    // The index is not used after remove_, since that call can take its row out of the model.
    bool editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        if (event->type() != QEvent::MouseButtonRelease) return false;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (!deleteRect(option.rect.adjusted(3, 3, -3, -3), option.direction).contains(mouse->position().toPoint())) return false;
        remove_(index.row());
        return true;
    }

private:
    QListView* view_;
    std::function<void(int)> remove_;
};

// The icon's colour is taken from the parent's theme once, at creation. The caller still has to
// set the object name and the click handler; tooltip and accessible name come from retranslate.
QToolButton* stripButton(IconKind icon, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(makeIcon(icon, themeColors(parent).onBackground));
    button->setAutoRaise(true);
    button->setFocusPolicy(Qt::StrongFocus);
    return button;
}

}  // namespace

// The notifier is used by reference for the strip's whole life, so it must outlive the strip. Both
// actions are optional and are tested when their button is clicked.
PendingFilesStrip::PendingFilesStrip(SelectedSendingFilesNotifier& files, Actions actions, QWidget* parent)
    : QWidget(parent), files_(files), actions_(std::move(actions)), model_(new PendingFilesModel(files, this)) {
    setObjectName(QStringLiteral("pendingFilesStrip"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    // Files left from a send that was declined or cancelled stay here: the line says they go
    // with the next send.
    waiting_ = new QLabel(this);
    waiting_->setObjectName(QStringLiteral("pendingWaiting"));
    waiting_->setWordWrap(true);
    column->addWidget(waiting_);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    list_ = new QListView(this);
    speakListRows(list_);
    list_->setObjectName(QStringLiteral("pendingFiles"));
    list_->setModel(model_);
    list_->setFlow(QListView::LeftToRight);
    list_->setWrapping(false);
    // Holds because the delegate's sizeHint is the same for every row; it lets the view avoid
    // measuring each one.
    list_->setUniformItemSizes(true);
    list_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Reserves room for the horizontal scroll bar under the 66 pixel cells, so that it does not
    // cover the tiles when it appears.
    list_->setFixedHeight(kTile + 6 + list_->horizontalScrollBar()->sizeHint().height());
    list_->setItemDelegate(new TileDelegate(list_, [this](int r) { removeRow(r); }));
    // Key presses go to the focused list and not to the strip, so they have to be caught on their
    // way there.
    list_->installEventFilter(this);
    row->addWidget(list_, 1);
    share_ = stripButton(IconKind::web, this);
    edit_ = stripButton(IconKind::edit, this);
    clear_ = stripButton(IconKind::sweep, this);
    sendAgain_ = new QToolButton(this);
    sendAgain_->setObjectName(QStringLiteral("pendingSendAgain"));
    sendAgain_->setIcon(makeIcon(IconKind::refresh, themeColors(this).onBackground));
    sendAgain_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sendAgain_->setAutoRaise(true);
    sendAgain_->setFocusPolicy(Qt::StrongFocus);
    connect(sendAgain_, &QToolButton::clicked, this, [this] { files_.sendAgain(); });
    share_->setObjectName(QStringLiteral("pendingShare"));
    edit_->setObjectName(QStringLiteral("pendingEdit"));
    clear_->setObjectName(QStringLiteral("pendingClear"));
    connect(share_, &QToolButton::clicked, this, [this] {
        if (actions_.share) actions_.share(files_.state());
    });
    connect(edit_, &QToolButton::clicked, this, [this] {
        if (actions_.edit) actions_.edit();
    });
    connect(clear_, &QToolButton::clicked, this, [this] { files_.reset(); });
    column->addWidget(sendAgain_, 0, Qt::AlignLeading);
    row->addWidget(share_);
    row->addWidget(edit_);
    row->addWidget(clear_);
    // Brings the strip in line with the selection: hidden when it is empty, with the send-again
    // button shown while at least one file carries a notSent reason. The texts are renewed too,
    // because the waiting line contains a count.
    const auto follow = [this] {
        setVisible(!files_.state().empty());
        sendAgain_->setVisible(std::any_of(files_.state().begin(), files_.state().end(),
                                           [](const CrossFile& entry) { return entry.notSent.has_value(); }));
        retranslate();
    };
    connect(&files_, &NotifierSignals::changed, this, follow);
    // The signal reports changes only, so files already selected when the strip is built need this
    // first call.
    follow();
    retranslate();
}

// The row may be -1, as when a key is pressed while the list has no current tile. A valid row goes
// to the notifier unchanged, so the model's rows must keep the order of the notifier's files.
void PendingFilesStrip::removeRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    files_.removeAt(row);
}

// Delete and Backspace are consumed even if no tile is current; every other key goes on to the
// list, which keeps its arrow navigation.
bool PendingFilesStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace) {
            removeRow(list_->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PendingFilesStrip::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

// Runs on a language change and whenever the selection changes. The count is taken from
// readyToSend(), not from the number of tiles, and the same sentence describes the list to
// assistive tools.
void PendingFilesStrip::retranslate() {
    const QString waiting = t().general.pendingFilesWaiting(TextArg(static_cast<qint64>(files_.readyToSend().size())));
    waiting_->setText(waiting);
    list_->setAccessibleName(t().general.pendingFilesBox());
    list_->setAccessibleDescription(waiting);
    share_->setToolTip(t().general.webShare());
    share_->setAccessibleName(t().general.webShare());
    edit_->setToolTip(t().general.edit());
    edit_->setAccessibleName(t().general.edit());
    sendAgain_->setText(t().general.pendingSendAgain());
    sendAgain_->setAccessibleName(t().general.pendingSendAgain());
    clear_->setToolTip(t().selectedFilesPage.deleteAll());
    clear_->setAccessibleName(t().selectedFilesPage.deleteAll());
}

}  // namespace qm
