/*
 * Asks the application's clipboard on each call and caches nothing, so the answer follows the
 * current contents.
 */
#include "Kivora/Assistant/ClipboardPicture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kivora {

bool ClipboardPicture::available() const
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasImage();
}

} // namespace kivora
