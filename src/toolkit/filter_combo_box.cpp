/*
 * Splits the filter text into pairs, with the description as item text and the mask as item data.
 */
#include "toolkit/filter_combo_box.h"

#include "toolkit/file_list_box.h"

#include <QStringList>

FilterComboBox::FilterComboBox(const std::string& filter, FileListBox* fileList, QWidget* parent)
    : QComboBox(parent), m_fileList(fileList) {
    const QStringList parts = QString::fromUtf8(filter).split(u'|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        addItem(parts[i], parts[i + 1]);
    // Connected after filling, since the first addItem already changes the index; the first mask
    // is then passed once below.
    connect(this, &QComboBox::currentIndexChanged, this, [this] { m_fileList->SetMask(Mask()); });
    m_fileList->SetMask(Mask());
}

std::string FilterComboBox::Mask() const {
    return currentData().toString().toStdString();
}
