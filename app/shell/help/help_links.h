#pragma once

#include <QString>

namespace qrw {

// The outside pages the help menu and the version line open. Their addresses
// are facts of the deployment, set when the program is built.
namespace helpLinks {

QString documentation();
QString forum();
QString productPage();
// A secure address made from the NDI web site's host name alone, with an
// empty path; empty when the host name is not one.
QString ndiWebSite();

} // namespace helpLinks

// Opens the address in the user's default web browser; returns once the
// request has been handed over. An address that does not parse opens
// nothing. False when nothing was opened.
bool openHelpLink(const QString& address);

} // namespace qrw
