/*
 * Swaps the report module's printer selector for one that writes to a folder, for as long as one
 * object lives. Whether m_pasta is set is the switch: the constructor decides it once, and naming,
 * listing and restoring all depend on it. A copy is named before its report runs, and the closing
 * message is asked for while the object still exists.
 */
#include "ImpressaoSemImpressora.h"
#include "VEKDataModuleRelatorios.h"
#include "core/Relogio.h"
#include "core/VEKUtils.h"
#include "log/Log.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/report/Relatorio.h"
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace dlg = vek::dialogs;

namespace {

std::function<bool(const QString &)> &abridor()
{
    // Empty until a replacement is installed; abrePasta then falls back to the desktop.
    static std::function<bool(const QString &)> f;
    return f;
}

} // namespace

const QString TImpressaoSemImpressora::kSemImpressora = QStringLiteral("Nenhuma impressora configurada.");

TImpressaoSemImpressora::TImpressaoSemImpressora(TdmRelatorios &relatorios) : m_relatorios(relatorios)
{
    // Kept by address and not owned, so the previous selector must outlive this object.
    m_anterior = &relatorios.SeletorImpressora();
    if (m_anterior->existeImpressora())
        return;
    m_pasta = std::make_unique<vek::report::ImpressoraPasta>(RetornaDiretorioArquivamento(false, 0, vek::hoje()));
    relatorios.DefineSeletorImpressora(m_pasta.get());
}

TImpressaoSemImpressora::~TImpressaoSemImpressora()
{
    // The module holds a raw pointer to the folder printer, so it is redirected here, before
    // m_pasta is destroyed with the members.
    if (m_pasta)
        m_relatorios.DefineSeletorImpressora(m_anterior);
}

QString TImpressaoSemImpressora::NomeArquivo(const QString &numero, const QString &via)
{
    // Only the number is trimmed: " 123 " with "1a_VIA" gives "VEK_123_1a_VIA", without an
    // extension.
    return QStringLiteral("VEK_") + numero.trimmed() + u'_' + via;
}

void TImpressaoSemImpressora::ProximaVia(const QString &numero, const QString &via)
{
    if (m_pasta)
        m_pasta->defineNome(NomeArquivo(numero, via));
}

QString TImpressaoSemImpressora::Pasta() const { return m_pasta ? QDir::toNativeSeparators(m_pasta->pasta()) : QString(); }

QStringList TImpressaoSemImpressora::Arquivos() const { return m_pasta ? m_pasta->arquivos() : QStringList(); }

// Needs EmArquivo() to be true, since m_pasta is dereferenced when the user answers Sim.
void TImpressaoSemImpressora::InformaArquivos(const QString &inicio) const
{
    QStringList nomes;
    // Names whose file is not on disk are left out of the message.
    for (const QString &a : Arquivos())
        if (QFileInfo::exists(a))
            nomes << QFileInfo(a).fileName();
    QString texto = inicio.isEmpty() ? QString() : inicio + QStringLiteral("\n\r");
    texto += kSemImpressora
             + QStringLiteral(" O que seria impresso foi gravado em arquivos PDF na pasta:\n\r") + Pasta()
             + QStringLiteral("\n\r\n\rArquivos:\n\r") + nomes.join(QStringLiteral("\n\r"))
             + QStringLiteral("\n\r\n\rDeseja abrir a pasta agora?");
    if (dlg::MessageDlg(texto, dlg::Tipo::Confirmacao, dlg::Sim | dlg::Nao) != dlg::Sim)
        return;
    if (!abrePasta(m_pasta->pasta()))
        dlg::MessageDlg(QStringLiteral("Não foi possível abrir a pasta:\n\r") + Pasta(), dlg::Tipo::Aviso, dlg::Ok);
}

void defineAbridorPasta(std::function<bool(const QString &pasta)> abre) { abridor() = std::move(abre); }

bool abrePasta(const QString &pasta)
{
    try {
        if (abridor())
            return abridor()(pasta);
        return QDesktopServices::openUrl(QUrl::fromLocalFile(pasta));
    } catch (const std::exception &e) {
        // A thrown error is logged and counts as not opened, so InformaArquivos shows its warning.
        VEK_LOG_ERRO("{2B6E9D41-7F3A-4C85-A1D0-8E5C3B7F9A26}", e);
        return false;
    }
}
