#include "platform/system/SinaisEncerramento.h"

#include <QCoreApplication>
#include <QList>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vek::sys {

namespace {

volatile std::sig_atomic_t g_sinal = 0;
volatile std::sig_atomic_t g_atendido = 0;
int g_canal[2] = {-1, -1};

extern "C" void trataSinal(int sinal)
{
    if (!g_atendido) {
        // Nobody here ends the program at a safe point: the signal does what
        // it does by default (the process ends), as it would without us.
        struct sigaction padrao {};
        padrao.sa_handler = SIG_DFL;
        sigemptyset(&padrao.sa_mask);
        ::sigaction(sinal, &padrao, nullptr);
        ::raise(sinal);
        return;
    }
    const int erroAntes = errno;
    if (g_sinal == 0)
        g_sinal = sinal;
    const char byte = char(sinal);
    // Non-blocking: when the pipe is full a request is already waiting.
    (void)!::write(g_canal[1], &byte, 1);
    errno = erroAntes;
}

// The signals the program answers, fixed at installation: SIGHUP (the
// session or the terminal window that started it closed) only when the
// program was not started with it ignored (nohup), which is kept.
QList<int> &sinaisAtendidos()
{
    static QList<int> sinais;
    return sinais;
}

bool poeTratadores()
{
    struct sigaction acao {};
    acao.sa_handler = trataSinal;
    sigemptyset(&acao.sa_mask);
    acao.sa_flags = SA_RESTART;
    for (int s : sinaisAtendidos()) {
        if (::sigaction(s, &acao, nullptr) != 0)
            return false;
    }
    return true;
}

std::atomic<bool> g_instalados{false};

} // namespace

bool instalaSinaisEncerramento()
{
    static const bool ok = [] {
        if (::pipe2(g_canal, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        sinaisAtendidos() = {SIGTERM, SIGINT};
        struct sigaction hup {};
        if (::sigaction(SIGHUP, nullptr, &hup) == 0 && hup.sa_handler != SIG_IGN)
            sinaisAtendidos() << SIGHUP;
        const bool postos = poeTratadores();
        g_instalados = postos;
        return postos;
    }();
    return ok;
}

bool sinaisEncerramentoNoLugar()
{
    if (sinaisAtendidos().isEmpty())
        return false;
    for (int s : sinaisAtendidos()) {
        struct sigaction atual {};
        if (::sigaction(s, nullptr, &atual) != 0 || atual.sa_handler != trataSinal)
            return false;
    }
    return true;
}

void reafirmaSinaisEncerramento()
{
    if (g_instalados)
        poeTratadores();
}

bool atendeSinaisEncerramento()
{
    if (!instalaSinaisEncerramento())
        return false;
    g_atendido = 1;
    return true;
}

int sinalEncerramento() { return g_sinal; }

void esquecePedidoEncerramento() { g_sinal = 0; }

int codigoSaidaSinal(int sinal) { return 128 + sinal; }

QString nomeSinal(int sinal)
{
    switch (sinal) {
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGHUP: return QStringLiteral("SIGHUP");
    default: return QStringLiteral("sinal %1").arg(sinal);
    }
}

AvisoEncerramento &AvisoEncerramento::instancia()
{
    static AvisoEncerramento *aviso = new AvisoEncerramento; // lives as long as the process
    return *aviso;
}

AvisoEncerramento::AvisoEncerramento()
{
    if (!atendeSinaisEncerramento())
        return;
    m_notificador = new QSocketNotifier(g_canal[0], QSocketNotifier::Read, this);
    connect(m_notificador, &QSocketNotifier::activated, this, &AvisoEncerramento::le);
}

void AvisoEncerramento::le()
{
    char bytes[32];
    ssize_t n;
    while ((n = ::read(g_canal[0], bytes, sizeof bytes)) > 0) {
        for (ssize_t i = 0; i < n; ++i)
            emit pedido(int(static_cast<unsigned char>(bytes[i])));
    }
}

void encerraLacosAoReceberSinal()
{
    static bool ligado = false;
    if (ligado)
        return;
    ligado = true;
    QObject::connect(&AvisoEncerramento::instancia(), &AvisoEncerramento::pedido, qApp, [](int) {
        // exit(), not quit(): quit() lets windows refuse (a question on
        // closing); a stop signal is not a question.
        QCoreApplication::exit(codigoSaidaSinal(sinalEncerramento()));
    });
}

} // namespace vek::sys
