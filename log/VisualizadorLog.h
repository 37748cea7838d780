#pragma once
// Mirror of the updater's log lines to the outside log viewer "VerLogURX".
//
// The viewer is a separate tool that listens on a local (Unix domain) socket;
// we only connect. One connection per line:
//   - connect to caminhoVisualizador(), waiting at most a few tens of ms;
//   - the peer must run as our own user (checked through the socket's peer
//     credentials), otherwise nothing is sent;
//   - send one message and close:
//       bytes 0..3  length N of the text in bytes, 32-bit little-endian;
//       bytes 4..   N bytes: the text in UTF-16LE with a terminating NUL
//                   (N = 2 * (UTF-16 code units + 1)).
//     The text is "<SiglaSistema> - <line>".
//   - no answer is read.
// When no viewer listens, nothing happens and nothing is reported.
//
// The viewer must listen with QLocalServer::UserAccessOption on that path, so
// that only its own user can connect to it.
#include <QByteArray>
#include <QString>

namespace vek::log {

// "$XDG_RUNTIME_DIR/VerLogURX"; without XDG_RUNTIME_DIR,
// "<temp folder>/VerLogURX-<uid>", so each user has its own.
QString caminhoVisualizador();

// The framed message for a text (length prefix, UTF-16LE, NUL).
QByteArray mensagemVisualizador(const QString &texto);

// Sends the text when a viewer of this user listens; true when it was sent.
bool enviaAoVisualizador(const QString &texto);

} // namespace vek::log
