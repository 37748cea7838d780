#include "VEKExportacaoNotas.h"
#include "VEKGeraXMLNotaFiscal.h"
#include "VEKdmGeraXMLNotaFiscal.h"
#include "core/VEKUtils.h"
#include "log/Log.h"
#include "platform/dataset/ConjuntoDados.h"
#include <QCoreApplication>
#include <QDir>

using namespace vek;
using dataset::ConjuntoDados;

namespace {

const QString kSelecao = QStringLiteral("SELECAO");
const QString kNumero = QStringLiteral("NUMERO_NOTA");

qint64 numeroEm(const ConjuntoDados &lista, int posicao)
{
    return lista.valorEm(posicao, lista.campo(kNumero)).texto().trimmed().toLongLong();
}

// Screen updates of the bound grid stop while many rows change.
struct SemTela {
    ConjuntoDados &c;
    explicit SemTela(ConjuntoDados &c) : c(c) { c.desabilitaControles(); }
    ~SemTela() { c.habilitaControles(); }
};

QString formata(qint64 n) { return FormataMascara(6, QString::number(n)); }

} // namespace

bool TExportacaoNotasRN::Selecionada(const ConjuntoDados &lista, int posicao)
{
    return lista.valorEm(posicao, lista.campo(kSelecao)).texto().trimmed() == QLatin1String("true");
}

void TExportacaoNotasRN::DefineSelecao(ConjuntoDados &lista, bool selecionada)
{
    if (lista.vazio())
        return;
    lista.edita();
    lista.defineValor(kSelecao, selecionada ? QStringLiteral("true") : QStringLiteral("false"));
    lista.grava();
}

void TExportacaoNotasRN::AlternaSelecao(ConjuntoDados &lista)
{
    if (!lista.vazio())
        DefineSelecao(lista, !Selecionada(lista, lista.posicao()));
}

void TExportacaoNotasRN::MarcaTodas(ConjuntoDados &lista, bool selecionada)
{
    if (lista.vazio())
        return;
    SemTela semTela(lista);
    const int onde = lista.posicao();
    for (int i = 0; i < lista.quantidade(); ++i) {
        if (Selecionada(lista, i) == selecionada)
            continue;
        lista.vaiPara(i);
        DefineSelecao(lista, selecionada);
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    lista.vaiPara(onde);
}

qint64 TExportacaoNotasRN::PrimeiroNumero(const ConjuntoDados &lista)
{
    return lista.vazio() ? 0 : numeroEm(lista, 0);
}

qint64 TExportacaoNotasRN::UltimoNumero(const ConjuntoDados &lista)
{
    return lista.vazio() ? 0 : numeroEm(lista, lista.quantidade() - 1);
}

TExportacaoNotasRN::VerificacaoGrupo TExportacaoNotasRN::VerificaGrupo(qint64 inicio, qint64 fim, qint64 primeiro,
                                                                       qint64 ultimo)
{
    VerificacaoGrupo v;
    if (inicio < primeiro) {
        v.mensagens << QStringLiteral("Número inicial da nota para o filtro deverá ser maior ou igual à ")
                + formata(primeiro) + u'.';
        v.foco = QStringLiteral("medtInicio");
    } else if (inicio > ultimo) {
        v.mensagens << QStringLiteral("Número inicial da nota para o filtro deverá ser menor ou igual à ")
                + formata(ultimo) + u'.';
        v.foco = QStringLiteral("medtInicio");
    }
    if (fim < primeiro) {
        v.mensagens << QStringLiteral("Número final da nota para o filtro deverá ser maior ou igual à ")
                + formata(primeiro) + u'.';
        v.foco = QStringLiteral("medtFim");
    } else if (fim > ultimo) {
        v.mensagens << QStringLiteral("Número final da nota para o filtro deverá ser menor ou igual à ")
                + formata(ultimo) + u'.';
        v.foco = QStringLiteral("medtFim");
    }
    return v;
}

TExportacaoNotasRN::VerificacaoGrupo TExportacaoNotasRN::SelecionaGrupo(ConjuntoDados &lista, qint64 inicio, qint64 fim)
{
    if (lista.vazio())
        return {};
    MarcaTodas(lista, false);
    const VerificacaoGrupo v = VerificaGrupo(inicio, fim, PrimeiroNumero(lista), UltimoNumero(lista));
    if (v.valido()) {
        SemTela semTela(lista);
        for (int i = 0; i < lista.quantidade(); ++i) {
            const qint64 n = numeroEm(lista, i);
            if (n > fim)
                break;
            if (n >= inicio) {
                lista.vaiPara(i);
                DefineSelecao(lista, true);
            }
            if (i % 100 == 99)
                QCoreApplication::processEvents();
        }
    }
    lista.primeiro();
    return v;
}

qint64 TExportacaoNotasRN::LeNumeroFaixa(const QString &texto)
{
    QString t = texto;
    t.remove(u'.');
    t.remove(u' ');
    t.remove(u'_');
    return t.toLongLong();
}

TExportacaoNotasRN::ResultadoExportacao TExportacaoNotasRN::Exporta(ConjuntoDados &lista, TdmGeraXMLNotaFiscal &dm,
                                                                    TGeraXMLNotaFiscal &gerador, const QString &pasta)
{
    ResultadoExportacao r;
    for (int i = 0; i < lista.quantidade(); ++i) {
        if (!Selecionada(lista, i))
            continue;
        const QString numero = lista.valorEm(i, lista.campo(kNumero)).texto();
        QString arquivo;
        try {
            dm.AbreNotaFiscal(numero);
            QDir().mkpath(pasta);
            gerador.GeraXMLNota(true, pasta, arquivo);
        } catch (const std::exception &e) {
            VEK_LOG_ERRO("{C2E8A4D1-7B39-4F06-9A5E-3D81F6B0C274}", e);
        }
        if (arquivo.isEmpty())
            r.falhas << numero;
        else
            r.arquivos << arquivo;
        if (i % 100 == 99)
            QCoreApplication::processEvents();
    }
    r.arquivos.sort();
    return r;
}

QString TExportacaoNotasRN::MensagemResultado(const ResultadoExportacao &r)
{
    QString m;
    if (!r.arquivos.isEmpty())
        m = QStringLiteral("Os seguites arquivos abaixos foram exportados com sucesso.\n\rSegue relação de arquivos e "
                           "seus respectivos caminhos:\n\r")
            + r.arquivos.join(QStringLiteral("\n\r"));
    if (!r.falhas.isEmpty()) {
        if (!m.isEmpty())
            m += QStringLiteral("\n\r\n\r");
        m += QStringLiteral("As notas abaixo não puderam ser exportadas (o motivo está no log do sistema):\n\r")
            + r.falhas.join(QStringLiteral("\n\r"));
    }
    return m;
}
