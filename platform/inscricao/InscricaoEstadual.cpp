/*
 * Answers whether a state registration is valid by handing the question to one process-wide
 * verifier. An installed replacement answers first; without one, the library instance locates the
 * shared library on disk, resolves its C function and calls it with both texts as Windows-1252
 * bytes. The start-up load and the lazy load inside the check work on that same instance, so they
 * share its path, error text and function pointer. An installed replacement is not owned here and
 * must be uninstalled before it is destroyed.
 */
#include "InscricaoEstadual.h"
#include "platform/dialogs/Dialogos.h"
#include "platform/system/PastaPrograma.h"
#include "platform/text/Win1252.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace vek::inscricao {

namespace {

// Hands out the pointer itself by reference, so verificador() reads it and instalaVerificador()
// sets it through the same function. Null means that no replacement is installed.
VerificadorInscricao *&instalado()
{
    static VerificadorInscricao *v = nullptr;
    return v;
}

// Brings a folder to one absolute spelling without a trailing slash, so that pastasBiblioteca()
// recognises the same folder written in two ways.
QString semBarraFinal(const QString &pasta) { return QDir::cleanPath(QDir(pasta).absolutePath()); }

} // namespace

QString nomeBiblioteca() { return QStringLiteral("libDllInscE32.so"); }

VerificadorInscricao &verificador()
{
    if (VerificadorInscricao *v = instalado())
        return *v;
    return bibliotecaPadrao();
}

void instalaVerificador(VerificadorInscricao *implementacao) { instalado() = implementacao; }

QStringList pastasBiblioteca()
{
    QStringList pastas{semBarraFinal(sys::pastaPrograma())};
    const QString executavel = semBarraFinal(QCoreApplication::applicationDirPath());
    if (!pastas.contains(executavel))
        pastas << executavel;
    return pastas;
}

// ---------------------------------------------------------------- library

BibliotecaInscricao::BibliotecaInscricao() = default;
// The library stays mapped: QLibrary unloads nothing on destruction, and
// another instance may still use the same file.
BibliotecaInscricao::~BibliotecaInscricao() = default;

// Clears the earlier result first and sets m_funcao last, so a failure at any step leaves it null,
// with m_erro telling why.
bool BibliotecaInscricao::carrega(const QStringList &pastas)
{
    // Set even when the load then fails: Consiste() tries on its own just once and afterwards
    // answers SemBiblioteca without searching the folders for each registration.
    m_tentou = true;
    m_funcao = nullptr;
    m_biblioteca.reset();
    m_caminho.clear();
    m_erro.clear();

    for (const QString &pasta : pastas) {
        const QString arquivo = QDir(pasta).filePath(nomeBiblioteca());
        // The first folder holding the file settles the choice. If that file then fails to load,
        // later folders are not tried.
        if (QFileInfo(arquivo).isFile()) {
            m_caminho = arquivo;
            break;
        }
    }
    if (m_caminho.isEmpty()) {
        m_erro = QStringLiteral("Biblioteca de consistência de inscrição estadual não encontrada: %1.\n"
                                "Pastas procuradas: %2.")
                     .arg(nomeBiblioteca(), pastas.isEmpty() ? QStringLiteral("nenhuma")
                                                             : pastas.join(QStringLiteral("; ")));
        return false;
    }

    auto biblioteca = std::make_unique<QLibrary>(m_caminho);
    if (!biblioteca->load()) {
        m_erro = QStringLiteral("Não foi possível carregar a biblioteca de consistência de inscrição estadual "
                                "%1.\n%2")
                     .arg(m_caminho, biblioteca->errorString());
        return false;
    }
    auto funcao = reinterpret_cast<Funcao>(biblioteca->resolve("ConsisteInscricaoEstadual"));
    if (!funcao) {
        m_erro = QStringLiteral("A biblioteca %1 não contém a função ConsisteInscricaoEstadual.").arg(m_caminho);
        return false;
    }
    m_biblioteca = std::move(biblioteca);
    m_funcao = funcao;
    return true;
}

int BibliotecaInscricao::Consiste(const QString &inscricao, const QString &uf)
{
    if (!m_funcao && !m_tentou)
        carrega(pastasBiblioteca());
    if (!m_funcao)
        return SemBiblioteca;
    // Named variables keep the converted bytes alive until the call through the raw pointers
    // returns.
    const QByteArray i = text::paraWin1252(inscricao);
    const QByteArray u = text::paraWin1252(uf);
    return m_funcao(i.constData(), u.constData());
}

BibliotecaInscricao &bibliotecaPadrao()
{
    static BibliotecaInscricao b;
    return b;
}

bool carregaBibliotecaInscricao(const QStringList &pastas)
{
    BibliotecaInscricao &b = bibliotecaPadrao();
    if (b.carrega(pastas))
        return true;
    dialogs::MessageDlg(b.erro() + QStringLiteral("\nSem ela nenhuma inscrição estadual pode ser validada: "
                                                  "toda inscrição estadual informada será recusada."),
                        dialogs::Tipo::Erro, dialogs::Ok);
    return false;
}

// ---------------------------------------------------------------- test stand-in

VerificadorInscricaoRoteirizado::VerificadorInscricaoRoteirizado(int padrao) : m_padrao(padrao)
{
    instalaVerificador(this);
}

VerificadorInscricaoRoteirizado::~VerificadorInscricaoRoteirizado()
{
    // Another replacement may have been installed since; that one then stays in force.
    if (&verificador() == this)
        instalaVerificador(nullptr);
}

int VerificadorInscricaoRoteirizado::Consiste(const QString &inscricao, const QString &uf)
{
    m_chamadas.append({inscricao, uf});
    // The first answer recorded for a registration wins, and the state plays no part in the match.
    for (const Resposta &r : m_respostas)
        if (r.inscricao == inscricao)
            return r.resultado;
    return m_padrao;
}

} // namespace vek::inscricao

int ConsisteInscricaoEstadual(const QString &inscricao, const QString &uf)
{
    return vek::inscricao::verificador().Consiste(inscricao, uf);
}
