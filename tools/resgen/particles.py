"""Particle systems: property lists under particle/ with white textures the particle colours tint."""
import math

from .common import Canvas, circle, star, rrect, plist_bytes, write, write_png


def soft_dot(size, hard=0.4):
    cv = Canvas(size, size)
    cr = cv.cr
    steps = 8
    for i in range(steps):
        r = size / 2 * (1 - i / steps)
        a = 0.12 if r > size / 2 * hard else 0.35
        circle(cr, size / 2, size / 2, r)
        cr.set_source_rgba(1, 1, 1, a)
        cr.fill()
    return cv


def textures():
    write_png("particle/spark.png", soft_dot(32))
    write_png("particle/smoke.png", soft_dot(64, 0.0))
    cv = Canvas(32, 32)
    star(cv.cr, 16, 17, 15)
    cv.cr.set_source_rgba(1, 1, 1, 1)
    cv.cr.fill()
    write_png("particle/star.png", cv)
    cv = Canvas(16, 24)
    rrect(cv.cr, 1, 1, 14, 22, 3)
    cv.cr.set_source_rgba(1, 1, 1, 1)
    cv.cr.fill()
    write_png("particle/confetti.png", cv)


def rgba(prefix, c, var=(0, 0, 0, 0)):
    out = {}
    for i, ch in enumerate(("Red", "Green", "Blue", "Alpha")):
        out[prefix + "Color" + ch] = float(c[i])
        out[prefix + "ColorVariance" + ch] = float(var[i])
    return out


def system(texture, max_particles, duration, life, life_var, start, finish, size, size_var, end_size,
           speed, speed_var, angle=90.0, angle_var=0.0, gravity=(0.0, 0.0), pos_var=(0.0, 0.0),
           start_var=(0, 0, 0, 0), additive=False, spin=(0.0, 0.0), radial=0.0, tangential=0.0):
    d = {"configName": "", "emitterType": 0, "maxParticles": max_particles, "duration": float(duration),
         "particleLifespan": float(life), "particleLifespanVariance": float(life_var),
         "angle": float(angle), "angleVariance": float(angle_var),
         "blendFuncSource": 770, "blendFuncDestination": 1 if additive else 771,
         "startParticleSize": float(size), "startParticleSizeVariance": float(size_var),
         "finishParticleSize": float(end_size), "finishParticleSizeVariance": 0.0,
         "sourcePositionx": 0.0, "sourcePositiony": 0.0,
         "sourcePositionVariancex": float(pos_var[0]), "sourcePositionVariancey": float(pos_var[1]),
         "speed": float(speed), "speedVariance": float(speed_var),
         "gravityx": float(gravity[0]), "gravityy": float(gravity[1]),
         "radialAcceleration": float(radial), "radialAccelVariance": 0.0,
         "tangentialAcceleration": float(tangential), "tangentialAccelVariance": 0.0,
         "rotationStart": 0.0, "rotationStartVariance": float(spin[0]),
         "rotationEnd": 0.0, "rotationEndVariance": float(spin[1]),
         "textureFileName": texture}
    d.update(rgba("start", start, start_var))
    d.update(rgba("finish", finish))
    return d


FIREWORK_COLOURS = [(1.0, 0.82, 0.25, 1), (0.91, 0.29, 0.37, 1), (0.35, 0.81, 0.78, 1), (0.55, 0.84, 0.96, 1)]

SYSTEMS = {
    "rush_effect": system("spark.png", 60, 0.6, 0.5, 0.15, (1, 0.85, 0.3, 1), (1, 0.55, 0.26, 0), 26, 8, 6,
                          220, 60, angle=90, angle_var=30, pos_var=(30, 4), additive=True),
    "elec_smoke": system("smoke.png", 40, 0.3, 0.8, 0.2, (0.7, 0.72, 0.78, 0.9), (0.3, 0.3, 0.35, 0), 30, 10,
                         80, 60, 20, angle=90, angle_var=40, pos_var=(16, 6), gravity=(0, 40)),
    "box_knock": system("star.png", 30, 0.12, 0.5, 0.15, (1, 0.9, 0.4, 1), (1, 1, 1, 0), 28, 8, 8,
                        240, 80, angle_var=180, spin=(90, 360)),
    "new_hero": system("confetti.png", 150, 2.0, 1.2, 0.3, (0.9, 0.6, 0.5, 1), (1, 1, 1, 0.2), 22, 6, 18,
                       160, 40, angle=270, angle_var=30, pos_var=(380, 10), gravity=(0, -260),
                       start_var=(0.3, 0.4, 0.5, 0), spin=(180, 720)),
}
for _i, _c in enumerate(FIREWORK_COLOURS):
    SYSTEMS["fireworks_%d" % (_i + 1)] = system(
        ["spark.png", "star.png", "spark.png", "star.png"][_i], 200, 0.3, 0.9, 0.2, _c, (_c[0], _c[1], _c[2], 0),
        [18, 22, 14, 20][_i], 6, 4, [260, 200, 320, 240][_i], 30, angle_var=180, gravity=(0, -200),
        additive=True, radial=[-40, 0, -80, 20][_i], tangential=[0, 40, 0, -40][_i])


def build():
    textures()
    for name, d in SYSTEMS.items():
        write("particle/%s.plist" % name, plist_bytes(d))
