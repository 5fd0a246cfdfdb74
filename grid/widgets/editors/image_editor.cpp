/*
 * Makes a BlobEditor whose third constructor argument is true, adding nothing.
 */
#include "grid/widgets/editors/image_editor.h"

namespace rowdesk {

ImageEditor::ImageEditor(const Field& field, const QLocale& locale)
    : BlobEditor(field, locale, true) {}

}  // namespace rowdesk
