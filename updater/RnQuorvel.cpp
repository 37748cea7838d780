/*
 * Turns one library answer into database rows. Each CarregaXml method names a library, an export
 * and its arguments; carrega makes the call, and ImportaXML checks the XML and hands the list of
 * that kind to the matching Insere method. The outcome travels back as a bool, while standard
 * exceptions from the call, the parser or a record conversion end in a handler that logs them and
 * yields false. The kind number must stay the same from carrega to ImportaXML, since it decides
 * both the list read and the store used. The three stores write through the shared m_dm.
 */
#include "RnQuorvel.h"
#include "BibliotecaWeb.h"
#include "log/ConfigApp.h"
#include "log/Log.h"
#include "platform/text/FormatoBr.h"
#include "platform/xmlfile/LimitesXml.h"

#include <QDomDocument>
#include <stdexcept>

namespace vek::quorvel {

namespace {

// The message leaves as UTF-8 through toStdString and the handlers read it back with fromUtf8, so
// accents survive. Being noreturn lets the default branch in ImportaXML end without a value.
[[noreturn]] void falha(const QString &mensagem) { throw std::runtime_error(mensagem.toStdString()); }

// Makes a missing element an error. firstChildElement gives a null element, whose text would read
// as empty and pass for a real value. Direct children alone are searched, so a same-named element
// deeper down does not count.
QDomElement filho(const QDomElement &pai, const QString &nome)
{
    const QDomElement e = pai.firstChildElement(nome);
    if (e.isNull())
        falha(QStringLiteral("Elemento \"%1\" não encontrado em \"%2\".").arg(nome, pai.tagName()));
    return e;
}

// An element that is present but empty gives an empty text; its absence throws.
QString texto(const QDomElement &pai, const QString &nome) { return filho(pai, nome).text(); }

// A list without records throws here and so counts as a failed import. Later records come from
// nextSiblingElement, whose null element ends the loops.
QDomElement primeiroRegistro(const QDomElement &lista, const QString &nome) { return filho(lista, nome); }

} // namespace

void logErroSemGuid(const QString &local, const QString &mensagem)
{
    // Without a current log configuration the line is dropped and the caller goes on.
    if (TConfigApp *config = log::atual())
        config->WriteArqLog(text::formataDataHora(QDateTime::currentDateTime()) + QStringLiteral(" - ") + local
                            + QStringLiteral(" - ") + mensagem);
}

void logInfo(const QString &texto)
{
    if (TConfigApp *config = log::atual())
        config->WriteArqLog(text::formataDataHora(QDateTime::currentDateTime()) + texto);
}

bool TQuorvelRN::CarregaXmlMensagens(const QString &nomeAplicativo, const QString &versao)
{
    return carrega(QStringLiteral("Varnisto"), "RetornaMensagensAtualizacao", {nomeAplicativo, versao}, 0);
}

bool TQuorvelRN::CarregaXmlAjuda(const QString &tipoAplicativo, const QString &data)
{
    return carrega(QStringLiteral("Sembrio"), "RetornaSembrio", {tipoAplicativo, data}, 1);
}

bool TQuorvelRN::CarregaXmlTrelvik(const QString &data)
{
    return carrega(QStringLiteral("trelvik"), "RetornaTrelvik", {data}, 2);
}

bool TQuorvelRN::carrega(const QString &biblioteca, const char *exportacao, const QStringList &argumentos, int tipo)
{
    // The log line names the public method rather than carrega: kind 1 gives
    // "TQuorvelRN::CarregaXmlAjuda".
    const QString local = QStringLiteral("TQuorvelRN::%1").arg(
        tipo == 0 ? QStringLiteral("CarregaXmlMensagens")
                  : tipo == 1 ? QStringLiteral("CarregaXmlAjuda") : QStringLiteral("CarregaXmlTrelvik"));
    const QString caminho = caminhoBiblioteca(m_pasta, biblioteca);
    QString resposta;
    // Handlers are tried in order. The load failure comes first so that its line carries the
    // library path; the general one logs just the error's own text.
    try {
        resposta = chamaBiblioteca(caminho, exportacao, argumentos);
    } catch (const ErroCarregaBiblioteca &e) {
        // No box: nobody watches this program; the log says what is missing.
        logErroSemGuid(local, QStringLiteral("Erro Ao carregar DLL: %1 (%2)").arg(caminho, QString::fromUtf8(e.what())));
        return false;
    } catch (const std::exception &e) {
        logErroSemGuid(local, QString::fromUtf8(e.what()));
        return false;
    }
    return ImportaXML(resposta, tipo);
}

bool TQuorvelRN::ImportaXML(const QString &xml, int tipo)
{
    try {
        // Checked on the raw text, before setContent builds a tree from it. A non-empty return is
        // the reason for refusal.
        const QString fora = vek::xml::foraDosLimites(xml);
        if (!fora.isEmpty())
            falha(QStringLiteral("Resposta recusada: %1.").arg(fora));
        QDomDocument documento;
        QString erro;
        int linha = 0, coluna = 0;
        if (!documento.setContent(xml, &erro, &linha, &coluna))
            falha(QStringLiteral("Resposta inválida (linha %1, coluna %2): %3").arg(linha).arg(coluna).arg(erro));
        const QDomElement raiz = documento.documentElement();
        if (raiz.tagName() != u"dronval")
            falha(QStringLiteral("Elemento \"dronval\" não encontrado."));
        // " Sucesso " passes, being trimmed and upper-cased first. A missing resultado element is
        // different from a failed one: it throws and is logged.
        if (texto(raiz, QStringLiteral("resultado")).trimmed().toUpper() != u"SUCESSO")
            return false;
        // filho throws when the list of this kind is absent, so an answer of another kind is
        // refused before a store starts.
        switch (tipo) {
        case 0: return InsereNovidades(filho(raiz, QStringLiteral("mensagensAplicativo")));
        case 1: return InsereSembrio(filho(raiz, QStringLiteral("sembrio")));
        case 2: return InsereTrelvik(filho(raiz, QStringLiteral("trelvik")));
        default: falha(QStringLiteral("Tipo de resposta desconhecido: %1").arg(tipo));
        }
    } catch (const std::exception &e) {
        logErroSemGuid(QStringLiteral("TQuorvelRN::ImportaXML"), QString::fromUtf8(e.what()));
        return false;
    }
}

bool TQuorvelRN::InsereNovidades(const QDomElement &lista)
{
    try {
        // Read before the transaction opens and before the delete, so an empty list fails while
        // the stored news are untouched.
        QDomElement registro = primeiroRegistro(lista, QStringLiteral("mensagem"));
        // All or nothing: the old news stay until the new ones are read.
        m_dm.IniciaTransacao();
        if (!m_dm.DeletaTodasNovidades()) {
            m_dm.Rollback();
            return false;
        }
        for (; !registro.isNull(); registro = registro.nextSiblingElement(QStringLiteral("mensagem"))) {
            TMensagem m;
            // A field that is missing or does not convert throws out of the loop; the handler then
            // undoes the delete together with the rows inserted so far.
            m.DataInclusao = leDataHoraServico(texto(registro, QStringLiteral("dataInclusao")));
            m.NomeAplicativo = texto(registro, QStringLiteral("nomeAplicativo"));
            m.CodMensagem = codigoInteiro(texto(registro, QStringLiteral("idAtualizacao")));
            m.TituloMensagem = texto(registro, QStringLiteral("tituloMensagem"));
            m.SetMensagem(texto(registro, QStringLiteral("mensagem")));
            m_dm.InsereMensagens(m); // a refused row is logged; the rest goes on
        }
        m_dm.Commit();
        return true;
    } catch (const std::exception &e) {
        m_dm.Rollback();
        logErroSemGuid(QStringLiteral("TQuorvelRN::InsereNovidades"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Opens no transaction and deletes nothing, unlike InsereNovidades. If the third of five records
// breaks, the first two have already gone to AtualizaSembrio and the last two are not read.
bool TQuorvelRN::InsereSembrio(const QDomElement &lista)
{
    try {
        for (QDomElement registro = primeiroRegistro(lista, QStringLiteral("campo")); !registro.isNull();
             registro = registro.nextSiblingElement(QStringLiteral("campo"))) {
            TSembrio s;
            s.DataAlteracao = leDataHoraServico(texto(registro, QStringLiteral("dtInicioVigencia")));
            QString codigo = texto(registro, QStringLiteral("cdCampoAplicativo"));
            // The setter reads a decimal comma. "7.25" becomes "7,25", which has a fraction and is
            // kept as "-72,5" (7.25 × 10 × −1).
            codigo.replace(u'.', u',');
            s.SetCodCampoAplicativo(codigo);
            // Upper case commutes with the normalisation: done first, once.
            s.SetDescTituloAjuda(texto(registro, QStringLiteral("dsConteudoAjuda")).toUpper());
            // The names cross: dsConteudoAjuda fills the title above, and obsSembrio the content
            // here, which keeps its case.
            s.SetDescConteudoAjuda(texto(registro, QStringLiteral("obsSembrio")).trimmed());
            m_dm.AtualizaSembrio(s);
        }
        return true;
    } catch (const std::exception &e) {
        logErroSemGuid(QStringLiteral("TQuorvelRN::InsereSembrio"), QString::fromUtf8(e.what()));
        return false;
    }
}

// Record by record like InsereSembrio, without a transaction of its own: indices handed over
// before a broken record are not taken back here.
bool TQuorvelRN::InsereTrelvik(const QDomElement &lista)
{
    try {
        for (QDomElement registro = primeiroRegistro(lista, QStringLiteral("campo")); !registro.isNull();
             registro = registro.nextSiblingElement(QStringLiteral("campo"))) {
            TIndices i;
            i.DataIndice = leDataServico(texto(registro, QStringLiteral("data")));
            QString valor = texto(registro, QStringLiteral("valor"));
            // "1.23" becomes "1,23", the form leDecimalVirgula reads.
            valor.replace(u'.', u',');
            i.ValorIndice = leDecimalVirgula(valor);
            m_dm.InsereIndiceEconomico(i);
        }
        return true;
    } catch (const std::exception &e) {
        logErroSemGuid(QStringLiteral("TQuorvelRN::InsereTrelvik"), QString::fromUtf8(e.what()));
        return false;
    }
}

} // namespace vek::quorvel
