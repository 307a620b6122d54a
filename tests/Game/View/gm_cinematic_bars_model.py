# The letterbox of a cinematic as its rule reads: the height a 1.85 : 1
# picture as wide as the screen leaves over, at most half the screen and
# then at least an eighth, split into two bars. One line a screen size:
# "width height bar".
sizes = [(1024, 768), (800, 600), (1280, 1024), (1920, 1080), (2560, 1080), (3840, 1080),
         (640, 1136), (1080, 1920), (1000, 700), (320, 240), (1, 1), (5120, 1440), (1366, 768)]
for w in range(100, 4000, 137):
    for h in range(100, 2400, 211):
        sizes.append((w, h))
for w, h in sizes:
    c = h - w / 1.85
    c = min(c, h / 2)
    c = max(c, h / 8)
    print(w, h, repr(c / 2))
