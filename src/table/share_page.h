#pragma once

#include "table/share_content.h"

#include <QByteArray>

namespace quorv::table
{

// The page a share serves: one document holding every spell of the share and its
// description, its style and its script, so that a phone that loses the network
// keeps all of it. Its script and style are the page's own, allowed by their
// hashes in the Content-Security-Policy: nothing else runs or loads.
class SharePage
{
public:
    SharePage();

    // The whole page, for the share whose events are at eventsPath and whose
    // contents, when they change, are at contentsPath (paths of this server).
    QByteArray page(const ShareContent &content, quint64 version) const;
    // The part of the page that changes (the heading and the spells), which the
    // page fetches and puts in place when told the share changed.
    static QByteArray contents(const ShareContent &content, quint64 version);

    // The Content-Security-Policy of the page and of everything else served.
    QByteArray securityPolicy() const { return m_policy; }

private:
    QByteArray m_style;
    QByteArray m_script;
    QByteArray m_policy;
};

} // namespace quorv::table
