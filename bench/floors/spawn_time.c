/* Runs one command once and prints what it cost, measured from outside:
 *   spawn_time IN OUT [DIR] -- COMMAND [ARG...]
 * Standard input from IN, standard output to OUT (standard error to OUT.err),
 * working directory DIR ("-" for the current one). Prints one line:
 *   status=N wall_ns=N cpu_ns=N maxrss_kib=N vcsw=N ivcsw=N
 * cpu_ns is the kernel's scheduler run time of the process
 * (/proc/PID/schedstat, nanoseconds), read while it is a zombie, before it
 * is reaped; wall_ns runs from just before the fork to the exit being seen.
 * The command is one process: a command that forks is counted for its first
 * process only, except maxrss (the largest of them).  */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long status_field(pid_t pid, const char *name) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE *f = fopen(path, "r");
    if (!f) return -1;
    long long value = -1;
    size_t n = strlen(name);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, name, n) == 0 && line[n] == ':') { value = atoll(line + n + 1); break; }
    fclose(f);
    return value;
}

int main(int argc, char **argv) {
    int sep = 1;
    while (sep < argc && strcmp(argv[sep], "--") != 0) ++sep;
    if (sep < 3 || sep + 1 >= argc) {
        fprintf(stderr, "usage: spawn_time IN OUT [DIR] -- COMMAND [ARG...]\n");
        return 2;
    }
    const char *in = argv[1], *out = argv[2], *dir = sep > 3 ? argv[3] : "-";
    char err[4096];
    snprintf(err, sizeof err, "%s.err", out);
    int fin = open(in, O_RDONLY);
    int fout = open(out, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int ferr = open(err, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fin < 0 || fout < 0 || ferr < 0) { perror("spawn_time: open"); return 2; }

    long long start = now_ns();
    pid_t pid = fork();
    if (pid < 0) { perror("spawn_time: fork"); return 2; }
    if (pid == 0) {
        dup2(fin, 0); dup2(fout, 1); dup2(ferr, 2);
        if (strcmp(dir, "-") != 0 && chdir(dir) != 0) _exit(126);
        execvp(argv[sep + 1], argv + sep + 1);
        _exit(127);
    }
    siginfo_t info;
    memset(&info, 0, sizeof info);
    if (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) != 0) { perror("spawn_time: waitid"); return 2; }
    long long wall = now_ns() - start;

    long long cpu = -1;
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/schedstat", (int)pid);
    FILE *f = fopen(path, "r");
    if (f) { if (fscanf(f, "%lld", &cpu) != 1) cpu = -1; fclose(f); }
    long long vcsw = status_field(pid, "voluntary_ctxt_switches");
    long long ivcsw = status_field(pid, "nonvoluntary_ctxt_switches");

    int status = 0;
    struct rusage usage;
    if (wait4(pid, &status, 0, &usage) != pid) { perror("spawn_time: wait4"); return 2; }
    int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    printf("status=%d wall_ns=%lld cpu_ns=%lld maxrss_kib=%ld vcsw=%lld ivcsw=%lld\n", code, wall, cpu,
           usage.ru_maxrss, vcsw, ivcsw);
    return 0;
}
