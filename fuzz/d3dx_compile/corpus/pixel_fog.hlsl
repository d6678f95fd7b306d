extern uniform sampler Sampler0 : register(s0);
extern uniform float3 FogColor : register(c31);
struct PS_IN
{
float4 color :COLOR0;
float4 specularAndFog :COLOR1;
float4 texcoord0 :TEXCOORD0;
};
struct PS_CURRENT
{
float4 color;
};
struct PS_OUT
{
float4 color :COLOR0;
};
PS_OUT main( PS_IN In )
{
PS_CURRENT Current;
PS_OUT Out;
Current.color = tex2D(Sampler0, In.texcoord0);
Current.color = Current.color * In.color;
Current.color.xyz = lerp(FogColor, Current.color.xyz, In.specularAndFog.w);
Out.color = Current.color;
return Out;
}
