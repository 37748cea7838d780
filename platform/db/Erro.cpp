#include "Erro.h"
#include "Interno.h"
#include "platform/text/Win1252.h"
#include <ibase.h>

#include <QStringDecoder>

namespace vek::db {

Erro::Erro(const QString &mensagem, QList<long> gdscodes, int sqlcode, QString sqlstate, qint64 transacaoConcorrente)
    : std::runtime_error(mensagem.toStdString()), m_mensagem(mensagem), m_gdscodes(std::move(gdscodes)),
      m_sqlcode(sqlcode), m_sqlstate(std::move(sqlstate)), m_transacaoConcorrente(transacaoConcorrente) {}

bool Erro::ehConflitoAtualizacao() const
{
    return contem(gds::update_conflict) || contem(gds::deadlock) || contem(gds::lock_conflict);
}

namespace interno {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Status::Status() : st(master()->getStatus()) {}
Status::~Status() { st.dispose(); }

QByteArray textoDoStatus(Firebird::IStatus *s)
{
    // formatStatus copies at most the size given, without a terminating NUL
    // when the text fills it, and says how much it copied: a full buffer may
    // have cut the text, so the buffer grows until the text fits.
    QByteArray buf(4096, Qt::Uninitialized);
    for (;;) {
        const unsigned n = master()->getUtilInterface()->formatStatus(buf.data(), unsigned(buf.size()), s);
        if (n < unsigned(buf.size()) || buf.size() >= (1 << 20)) {
            buf.truncate(int(qMin(n, unsigned(buf.size()))));
            return buf;
        }
        buf.resize(buf.size() * 4);
    }
}

namespace {

// The engine's messages name files as the system spells them (UTF-8, since
// the attach passes them so) and quote data in the connection's WIN1252:
// valid UTF-8 is taken as such, anything else as WIN1252.
QString textoDoMotor(const QByteArray &texto)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString t = utf8(texto);
    if (!utf8.hasError())
        return t;
    return vek::text::deWin1252(texto);
}

} // namespace

void lanca(const Firebird::FbException &e)
{
    Firebird::IStatus *s = e.getStatus();
    const intptr_t *v = s->getErrors();
    QList<long> codigos;
    qint64 concorrente = 0;
    for (int i = 0; v[i] != isc_arg_end;) {
        const intptr_t tag = v[i];
        if (tag == isc_arg_gds) {
            codigos.append(long(v[i + 1]));
            // The number follows its message code, as a number or as text.
            if (v[i + 1] == isc_concurrent_transaction) {
                if (v[i + 2] == isc_arg_number)
                    concorrente = qint64(v[i + 3]);
                else if (v[i + 2] == isc_arg_string && v[i + 3])
                    concorrente = QByteArray(reinterpret_cast<const char *>(v[i + 3])).toLongLong();
                else if (v[i + 2] == isc_arg_cstring && v[i + 4])
                    concorrente = QByteArray(reinterpret_cast<const char *>(v[i + 4]), int(v[i + 3])).toLongLong();
            }
            i += 2;
        } else if (tag == isc_arg_cstring) {
            i += 3;
        } else {
            i += 2;
        }
    }
    const QByteArray texto = textoDoStatus(s);
    std::vector<ISC_STATUS> vetor;
    for (int i = 0;; ++i) {
        vetor.push_back(ISC_STATUS(v[i]));
        if (v[i] == isc_arg_end)
            break;
        if (v[i] == isc_arg_cstring) {
            vetor.push_back(ISC_STATUS(v[i + 1]));
            vetor.push_back(ISC_STATUS(v[i + 2]));
            i += 2;
        } else {
            vetor.push_back(ISC_STATUS(v[i + 1]));
            ++i;
        }
    }
    const int sqlcode = int(isc_sqlcode(vetor.data()));
    char estado[8] = {};
    fb_sqlstate(estado, vetor.data());
    throw Erro(textoDoMotor(texto).trimmed(), codigos, sqlcode, QString::fromLatin1(estado), concorrente);
}

} // namespace interno
} // namespace vek::db
