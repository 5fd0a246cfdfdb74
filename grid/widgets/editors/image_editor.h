// ImageEditor: the editor of picture fields (ftGraphic). As BlobEditor, but
// the cell shows "(GRAPHIC)", the pop-up shows the picture above the bytes,
// and Ctrl+V also takes a picture from the clipboard (stored as PNG).
#pragma once

#include "grid/widgets/editors/blob_editor.h"

namespace rowdesk {

class ImageEditor : public BlobEditor {
 public:
  ImageEditor(const Field& field, const QLocale& locale);
};

}  // namespace rowdesk
