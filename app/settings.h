// The window's settings, all read from one place (QSettings under the
// organisation and application name "servoprog").
//
//   links/home, links/community, links/videos   web addresses of the link areas
//
// A missing key falls back to the project's own pages.
#pragma once

#include <QString>
#include <QUrl>

namespace settings {

enum class Link { Home, Community, Videos };

// The address for `link`; an empty QUrl when the stored one is not an
// http or https address, because only web pages may be opened from here.
QUrl linkAddress(Link link);

}  // namespace settings
